// applet_messages_test.cpp - test side: velkar's checked decoding of what the applet's process
// sends it. Each kind, well formed, arrives with its fields; each way of making one wrong (a
// record cut short, a field out of its range, text or bytes outside the tail) is refused with
// its reason, which is what stops the child as the applet's fault.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "host/process/applet_messages.h"

namespace {

using Build = std::function<host::MessageWriter()>;

// The outcome of one decode. ok starts false, and the tests look at message after ok has been
// asserted and at fault when a refusal is expected.
struct Decoded {
    bool ok = false;
    host::FromChild message;
    std::string fault;
};

// Feeds a built message straight to the decoder as kind, bytes and length, with no process or pipe
// between. p refers into w, so w has to outlive the call; a temporary passed as the argument does,
// since it lasts to the end of the caller's full expression.
Decoded Decode(const host::MessageWriter& w) {
    Decoded d;
    const std::vector<uint8_t>& p = w.payload();
    d.ok = host::DecodeFromChild(w.kind(), p.data(), p.size(), &d.message, &d.fault);
    return d;
}

// A message of kind whose record is r, with text in its tail named by the field at.
template <class R>
host::MessageWriter WithText(uint32_t kind, R r, host::TailRef R::*at, const std::string& text) {
    // The order matters: add is what tells where the text landed, so the field at can be filled
    // only once w exists, and setRecord then puts the completed record in the message. Without
    // that last step the text would be in the tail but the message's record would not name it.
    auto w = host::MessageWriter::For(kind, r);
    r.*at = w.add(text);
    w.setRecord(r);
    return w;
}

// A message of kind whose payload is n (at least 1) zero bytes: shorter than its record when
// n is small.
host::MessageWriter Cut(uint32_t kind, size_t n) {
    // The smallest record there can be, which is why n starts at 1.
    struct OneByte {
        uint8_t b = 0;
    };
    auto w = host::MessageWriter::For(kind, OneByte{});
    // The record supplies one byte and this the remainder: n = 3 gives 1 + 2. With n = 0 the
    // unsigned n - 1 would wrap to a huge size and the vector's constructor would throw.
    std::vector<uint8_t> rest(n - 1, 0);
    w.add(rest.data(), rest.size());
    return w;
}

// Takes loaded, output, held, finished and failed messages in turn. The ASSERT_TRUE in a block
// returns from the whole test, so the first kind that is refused also ends the checks of those
// after it.
TEST(AppletMessages, EachKindTheChildSendsArrivesWithItsFields) {
    {
        host::LoadedRecord r;
        // start has to lie below end here, since an object that ends before it starts is refused.
        r.start = 0x1000, r.end = 0x2000, r.base = 0x1000;
        Decoded d = Decode(WithText(host::kLoadedMessage, r, &host::LoadedRecord::path,
                                    "/apps/velkar_02/velkar_02.so"));
        ASSERT_TRUE(d.ok) << d.fault;
        EXPECT_EQ(d.message.loaded.end, 0x2000u);
        EXPECT_EQ(d.message.text, "/apps/velkar_02/velkar_02.so");
    }
    {
        host::OutputRecord r;
        r.stream = 2;
        // The length 4 is given because a string made from the literal alone would stop at the NUL
        // and hold just "a".
        Decoded d = Decode(WithText(host::kOutputMessage, r, &host::OutputRecord::bytes,
                                    std::string("a\0b\n", 4)));
        ASSERT_TRUE(d.ok) << d.fault;
        EXPECT_EQ(d.message.text, std::string("a\0b\n", 4)) << "output keeps its NULs";
    }
    {
        host::HeldRecord r;
        // The record carries the kind as a plain number; the decoder checks its range and hands it
        // back as the enum, with the tail text in held.what rather than in message.text.
        r.kind = static_cast<uint32_t>(host::HeldItem::Kind::Block);
        r.size = 64;
        Decoded d = Decode(WithText(host::kHeldMessage, r, &host::HeldRecord::what, "cube.cpp:42"));
        ASSERT_TRUE(d.ok) << d.fault;
        EXPECT_EQ(d.message.held.kind, host::HeldItem::Kind::Block);
        EXPECT_EQ(d.message.held.size, 64u);
        EXPECT_EQ(d.message.held.what, "cube.cpp:42");
    }
    {
        host::FinishedRecord r;
        r.frames = 12;
        // Two tail fields, where WithText fills one, so the steps are written out: both texts are
        // added first, then the record is set once with both references in it.
        auto w = host::MessageWriter::For(host::kFinishedMessage, r);
        r.notes = w.add("one\ntwo\n");
        r.shots = w.add("out/a.png\n");
        w.setRecord(r);
        Decoded d = Decode(w);
        ASSERT_TRUE(d.ok) << d.fault;
        EXPECT_EQ(d.message.finished.frames, 12u);
        // Every line carries its own newline, so "one\ntwo\n" gives two entries and no empty
        // third.
        EXPECT_EQ(d.message.notes, (std::vector<std::string>{"one", "two"}));
        EXPECT_EQ(d.message.shots, (std::vector<std::string>{"out/a.png"}));
    }
    {
        host::FailedRecord r;
        // Must not be 0, which is refused for a failed run.
        r.status = 2;
        Decoded d = Decode(WithText(host::kFailedMessage, r, &host::FailedRecord::error,
                                    "velkar: no such key"));
        ASSERT_TRUE(d.ok) << d.fault;
        EXPECT_EQ(d.message.failed.status, 2);
        EXPECT_EQ(d.message.text, "velkar: no such key");
    }
}

// One row of the table. build is a function, so the message is made when the row's test runs, not
// when the table is set up. what also becomes the test's name.
struct Malformed {
    const char* what;
    Build build;
    const char* fault;  // the start of the reason given
};

class MalformedFromChild : public ::testing::TestWithParam<Malformed> {};

TEST_P(MalformedFromChild, IsRefusedWithItsReason) {
    Decoded d = Decode(GetParam().build());
    EXPECT_FALSE(d.ok);
    // Only the start is compared, so a reason may go on with details such as the offending number.
    // substr clips to what there is, so an empty or shorter fault is a plain mismatch, not an
    // exception.
    EXPECT_EQ(d.fault.substr(0, std::string(GetParam().fault).size()), GetParam().fault)
        << d.fault;
}

// For records sent with no text added: the payload then ends with the record, and a reference of 4
// and 1000 reaches past it.
host::TailRef Outside() { return host::TailRef{4, 1000}; }

INSTANTIATE_TEST_SUITE_P(
    Rows, MalformedFromChild,
    ::testing::Values(
        Malformed{"a kind velkar sends", [] { return Cut(host::kPlanMessage, 8); },
                  "a message of unknown kind"},
        Malformed{"an unknown kind", [] { return Cut(999, 8); }, "a message of unknown kind 999"},
        Malformed{"a hello cut short", [] { return Cut(host::kHelloMessage, 3); },
                  "a hello message shorter than its record"},
        Malformed{"a hello of another protocol",
                  [] {
                      host::HelloRecord r;
                      // The record is whole, so the refusal comes from the version and not from
                      // the length.
                      r.version = host::kAppletProtocolVersion + 1;
                      return host::MessageWriter::For(host::kHelloMessage, r);
                  },
                  "a hello of protocol"},
        Malformed{"an object ending before it starts",
                  [] {
                      host::LoadedRecord r;
                      r.start = 0x2000, r.end = 0x1000;
                      return WithText(host::kLoadedMessage, r, &host::LoadedRecord::path, "x.so");
                  },
                  "an object that ends before it starts"},
        Malformed{"an object whose path lies outside",
                  [] {
                      host::LoadedRecord r;
                      r.path = Outside();
                      return host::MessageWriter::For(host::kLoadedMessage, r);
                  },
                  "a loaded object message whose text lies outside it"},
        Malformed{"a frames message cut short", [] { return Cut(host::kFramesMessage, 7); },
                  "a frames message cut short"},
        Malformed{"output for no stream",
                  [] {
                      host::OutputRecord r;
                      // The first value past the range, tied to the constant so that it stays out
                      // of range if streams are added.
                      r.stream = host::kLastOutputStream + 1;
                      return WithText(host::kOutputMessage, r, &host::OutputRecord::bytes, "x");
                  },
                  "output for stream"},
        Malformed{"output whose bytes lie outside",
                  [] {
                      host::OutputRecord r;
                      // A stream in range, so that the bytes are what gets refused.
                      r.stream = 1;
                      r.bytes = Outside();
                      return host::MessageWriter::For(host::kOutputMessage, r);
                  },
                  "an output message whose bytes lie outside it"},
        Malformed{"a picture at scale 0",
                  [] {
                      host::PictureRecord r;
                      r.scale = 0;
                      return WithText(host::kPictureMessage, r, &host::PictureRecord::path, "a");
                  },
                  "a picture at scale 0"},
        Malformed{"a picture of unknown purpose",
                  [] {
                      host::PictureRecord r;
                      r.screenshot = 2;
                      return WithText(host::kPictureMessage, r, &host::PictureRecord::path, "a");
                  },
                  "a picture of unknown purpose"},
        Malformed{"a path with a NUL",
                  [] {
                      // The text does lie inside the message, but a path may not hold a NUL, and
                      // the reason is the same as for text outside. Output bytes, by contrast,
                      // keep theirs. Without the length 3 the path would be just "a".
                      host::PictureRecord r;
                      return WithText(host::kPictureMessage, r, &host::PictureRecord::path,
                                      std::string("a\0b", 3));
                  },
                  "a picture message whose text lies outside it"},
        Malformed{"a held item of unknown kind",
                  [] {
                      host::HeldRecord r;
                      // Relies on Thread being the last kind. If another is added after it, this
                      // has to count from the new last one, or the value becomes valid.
                      r.kind = static_cast<uint32_t>(host::HeldItem::Kind::Thread) + 1;
                      return WithText(host::kHeldMessage, r, &host::HeldRecord::what, "x");
                  },
                  "a held item of unknown kind"},
        Malformed{"a finished run neither ok nor not",
                  [] {
                      host::FinishedRecord r;
                      r.ok = 2;
                      return host::MessageWriter::For(host::kFinishedMessage, r);
                  },
                  "a finished message whose outcome is neither"},
        Malformed{"a finished run with an unended line",
                  [] {
                      host::FinishedRecord r;
                      // "two" lacks its newline; a list of lines has to end with one, even after
                      // the last line.
                      return WithText(host::kFinishedMessage, r, &host::FinishedRecord::notes,
                                      "one\ntwo");
                  },
                  "a finished message with an unended line"},
        Malformed{"a finished run whose shots lie outside",
                  [] {
                      host::FinishedRecord r;
                      r.shots = Outside();
                      return host::MessageWriter::For(host::kFinishedMessage, r);
                  },
                  "a finished message whose text lies outside it"},
        Malformed{"an inspector part past its update",
                  [] {
                      host::InspectorPartRecord r;
                      // The part would cover bytes 2 to 4 of an update of 4 bytes: 2 + 3 = 5, one
                      // too many. Two bytes of text would have fitted.
                      r.total = 4;
                      r.offset = 2;
                      return WithText(host::kInspectorMessage, r, &host::InspectorPartRecord::bytes,
                                      "abc");
                  },
                  "an inspector part outside its update"},
        Malformed{"an inspector update larger than any",
                  [] {
                      host::InspectorPartRecord r;
                      // One above the limit. The single byte of text is no problem in itself; the
                      // announced total is refused, with the same reason as a part that overruns.
                      r.total = host::kMaxInspectorBlob + 1;
                      return WithText(host::kInspectorMessage, r, &host::InspectorPartRecord::bytes,
                                      "a");
                  },
                  "an inspector part outside its update"},
        Malformed{"a failed run with exit status 0",
                  [] {
                      host::FailedRecord r;
                      r.status = 0;
                      return WithText(host::kFailedMessage, r, &host::FailedRecord::error, "x");
                  },
                  "a failed run with exit status 0"},
        Malformed{"a fault with a backtrace of odd bytes",
                  [] {
                      host::AppletFaultRecord r;
                      // Nine bytes cannot be split evenly into entries of 2, 4 or 8 bytes. The
                      // text lies inside the message, yet the reason is the one for a backtrace
                      // outside it.
                      return WithText(host::kFaultMessage, r, &host::AppletFaultRecord::frames,
                                      "123456789");
                  },
                  "a fault whose backtrace lies outside it"},
        Malformed{"a fault whose events lie outside",
                  [] {
                      host::AppletFaultRecord r;
                      r.events = Outside();
                      return host::MessageWriter::For(host::kFaultMessage, r);
                  },
                  "a fault whose events lie outside it"},
        Malformed{"a status whose text lies outside",
                  [] {
                      host::StatusRecord r;
                      r.text = Outside();
                      return host::MessageWriter::For(host::kStatusMessage, r);
                  },
                  "a status message whose text lies outside it"}),
    [](const auto& test) {
        // GoogleTest takes only letters, digits and underscores in a parameter's name, so "a hello
        // cut short" becomes a_hello_cut_short. Names must also be unique: two rows whose what
        // differs only in punctuation would clash.
        std::string name = test.param.what;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

}  // namespace
