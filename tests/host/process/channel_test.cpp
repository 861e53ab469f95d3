// channel_test.cpp - test side: messages and descriptors over a socket pair, and the receiver's
// refusal of every datagram that is not a well-formed message.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "host/process/channel.h"
#include "host/process/message_codec.h"

namespace {

using host::ReceiveResult;

// Exercises the three layers of the applet protocol: datagrams with descriptors over a socket
// pair, records whose variable parts lie in a tail behind them, and the run order's text form. The
// channel tests take their two ends from this fixture, sending on ends[0] and receiving on
// ends[1], and its destructor closes both. Refusals are checked by a part of the reason, so a case
// can't pass by failing for something else.
struct Pair {
    int ends[2] = {-1, -1};
    Pair() {
        std::string error;
        EXPECT_TRUE(host::MakeChannelPair(ends, &error)) << error;
    }
    // An end that a test closes itself must be set to -1, or its number would be closed twice
    // here, perhaps after another descriptor has taken it.
    ~Pair() {
        for (int fd : ends)
            if (fd >= 0) close(fd);
    }
};

TEST(Channel, CarriesAMessageAndItsDescriptors) {
    Pair pair;
    int pipeEnds[2];
    ASSERT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
    const char text[] = "a payload";
    ASSERT_TRUE(host::SendMessage(pair.ends[0], 42, text, sizeof text, &pipeEnds[1], 1));
    // The queued message holds its own reference to the pipe's write end, so the sender may close
    // its copy before the receive.
    close(pipeEnds[1]);
    host::ReceivedMessage got;
    std::string fault;
    ASSERT_EQ(host::Receive(pair.ends[1], &got, 1000, &fault), ReceiveResult::Message) << fault;
    EXPECT_EQ(got.kind(), 42u);
    // sizeof counts the terminating NUL, so ten bytes travel for the nine letters of "a payload".
    ASSERT_EQ(got.bytes(), sizeof text);
    EXPECT_EQ(std::memcmp(got.payload(), text, sizeof text), 0);
    ASSERT_EQ(got.fdCount(), 1u);
    // From here the test owns the descriptor and closes it itself.
    int passed = got.takeFd(0);
    ASSERT_GE(passed, 0);
    ASSERT_EQ(write(passed, "x", 1), 1);  // the pipe's write end, as passed
    char c = 0;
    ASSERT_EQ(read(pipeEnds[0], &c, 1), 1);
    EXPECT_EQ(c, 'x');
    EXPECT_NE(fcntl(passed, F_GETFD) & FD_CLOEXEC, 0);  // received close-on-exec
    close(passed);
    close(pipeEnds[0]);
}

TEST(Channel, AnswersNothingWithinTheTimeoutAndClosedWhenTheOtherEndGoes) {
    Pair pair;
    host::ReceivedMessage got;
    std::string fault;
    EXPECT_EQ(host::Receive(pair.ends[1], &got, 0, &fault), ReceiveResult::Nothing);
    EXPECT_EQ(host::Receive(pair.ends[1], &got, 20, &fault), ReceiveResult::Nothing);
    close(pair.ends[0]);
    pair.ends[0] = -1;
    EXPECT_EQ(host::Receive(pair.ends[1], &got, 1000, &fault), ReceiveResult::Closed);
    // Sending to a closed peer has to come back as false; a SIGPIPE with its default action would
    // end the whole test process.
    EXPECT_FALSE(host::SendMessage(pair.ends[1], 1, "x", 1));
}

TEST(Channel, RefusesToSendWhatNoMessageMayBe) {
    Pair pair;
    std::vector<uint8_t> big(host::kMaxPayloadBytes + 1);
    EXPECT_FALSE(host::SendMessage(pair.ends[0], 1, big.data(), big.size()));
    int fds[host::kMaxPassedFds + 1];
    // Valid descriptors throughout, so the refusal can only come from their count.
    for (int& fd : fds) fd = pair.ends[0];
    EXPECT_FALSE(host::SendMessage(pair.ends[0], 1, "x", 1, fds, host::kMaxPassedFds + 1));
    // Exactly the largest payload is still accepted: the limit is inclusive, and one byte more was
    // refused above.
    big.resize(host::kMaxPayloadBytes);
    EXPECT_TRUE(host::SendMessage(pair.ends[0], 1, big.data(), big.size()));
}

// A raw datagram, as a hostile sender would write it.
struct Datagram {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* fault;  // part of the receiver's reason
};

// Builds a header claiming one payload size followed by filler of another, so the two can
// disagree. WithHeader(1, 100, 10) claims 100 bytes but carries 10.
std::vector<uint8_t> WithHeader(uint32_t kind, uint32_t claimed, size_t actual) {
    std::vector<uint8_t> bytes(sizeof(host::MessageHeader) + actual, 0xAB);
    host::MessageHeader header{kind, claimed};
    std::memcpy(bytes.data(), &header, sizeof header);
    return bytes;
}

class MalformedDatagram : public ::testing::TestWithParam<Datagram> {};

TEST_P(MalformedDatagram, IsRefusedWithItsReason) {
    const Datagram& d = GetParam();
    Pair pair;
    // Goes round SendMessage, which writes the header itself and refuses oversized payloads.
    ASSERT_EQ(send(pair.ends[0], d.bytes.data(), d.bytes.size(), 0),
              static_cast<ssize_t>(d.bytes.size()));
    host::ReceivedMessage got;
    std::string fault;
    EXPECT_EQ(host::Receive(pair.ends[1], &got, 1000, &fault), ReceiveResult::Malformed) << d.what;
    EXPECT_NE(fault.find(d.fault), std::string::npos) << fault;
    // The next, well-formed message still arrives.
    ASSERT_TRUE(host::SendMessage(pair.ends[0], 7, "ok", 2));
    EXPECT_EQ(host::Receive(pair.ends[1], &got, 1000, &fault), ReceiveResult::Message);
    EXPECT_EQ(got.kind(), 7u);
}

// The claim has to equal the carried size: too large and too small are both refused. 0xFFFFFFF8
// lies so near the 32-bit limit that adding 8 in 32 bits gives 0, so a wrapped sum could pass for
// a short message.
INSTANTIATE_TEST_SUITE_P(
    Frames, MalformedDatagram,
    ::testing::Values(
        Datagram{"shorter than a header", {1, 2, 3}, "shorter than its header"},
        Datagram{"claims more than it carries", WithHeader(1, 100, 10), "claims 100"},
        Datagram{"claims less than it carries", WithHeader(1, 2, 10), "claims 2"},
        Datagram{"claims far more (a wrapped size)", WithHeader(1, 0xFFFFFFF8u, 0), "claims"},
        Datagram{"longer than any message",
                 WithHeader(1, host::kMaxPayloadBytes + 64, host::kMaxPayloadBytes + 64),
                 "longer than"}),
    [](const auto& test) { return "case" + std::to_string(test.index); });

TEST(Channel, RefusesAMessageWithMoreDescriptorsThanOneMayCarryAndClosesThem) {
    Pair pair;
    std::vector<int> fds;
    for (size_t i = 0; i < host::kMaxPassedFds + 2; ++i) fds.push_back(dup(0));
    // Header and empty payload agree, which leaves the descriptors as the one reason to refuse.
    host::MessageHeader header{1, 0};
    iovec part{&header, sizeof header};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    // Room for eight descriptors, so kMaxPassedFds + 2 must not exceed eight; raise this size
    // along with that limit.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 8)] = {};
    message.msg_control = control;
    message.msg_controllen = CMSG_SPACE(sizeof(int) * fds.size());
    cmsghdr* c = CMSG_FIRSTHDR(&message);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int) * fds.size());
    std::memcpy(CMSG_DATA(c), fds.data(), sizeof(int) * fds.size());
    ASSERT_GE(sendmsg(pair.ends[0], &message, 0), 0);
    // Only the references inside the queued message remain. They have no descriptor numbers in
    // this process until the receive installs them, so the count taken before it leaves them out.
    for (int fd : fds) close(fd);
    // Count the descriptors open before and after the receive: none may be left behind.
    auto open = [] {
        int n = 0;
        for (int fd = 0; fd < 1024; ++fd) n += fcntl(fd, F_GETFD) != -1;
        return n;
    };
    int before = open();
    host::ReceivedMessage got;
    std::string fault;
    EXPECT_EQ(host::Receive(pair.ends[1], &got, 1000, &fault), ReceiveResult::Malformed);
    EXPECT_NE(fault.find("descriptors"), std::string::npos) << fault;
    EXPECT_EQ(open(), before);
}

// --- Records and tails ---

struct Record {
    uint32_t number;
    host::TailRef name;
    host::TailRef data;
};

TEST(MessageCodec, ARecordAndItsTailRoundTrip) {
    Record r{7, {}, {}};
    // The writer starts with the record while its references are still empty. Each add then
    // appends to the tail and returns where the bytes went, and setRecord must follow the last add
    // to store those references in the payload.
    auto w = host::MessageWriter::For(3, r);
    r.name = w.add("velkar_02.so");
    r.data = w.add(std::string("\x01\x02\x03", 3));
    w.setRecord(r);
    host::MessageReader reader(w.payload().data(), w.payload().size());
    Record got;
    ASSERT_TRUE(reader.record(&got));
    EXPECT_EQ(got.number, 7u);
    std::string name, data;
    ASSERT_TRUE(reader.text(got.name, 64, &name));
    EXPECT_EQ(name, "velkar_02.so");
    const uint8_t* bytes = nullptr;
    size_t length = 0;
    ASSERT_TRUE(reader.bytes(got.data, 64, &bytes, &length));
    ASSERT_EQ(length, 3u);
    EXPECT_EQ(bytes[2], 3);
    // The name has 12 bytes, so a limit of 4 refuses it although the reference itself is good.
    EXPECT_FALSE(reader.text(got.name, 4, &name));  // longer than the caller allows
}

// The reference is written as offset, then length, both counted within the tail.
struct BadRef {
    const char* what;
    host::TailRef ref;
};

class TailReference : public ::testing::TestWithParam<BadRef> {};

TEST_P(TailReference, OutsideTheTailIsRefused) {
    Record r{1, {}, {}};
    auto w = host::MessageWriter::For(3, r);
    w.add("0123456789");  // a tail of 10 bytes
    r.name = GetParam().ref;
    w.setRecord(r);
    host::MessageReader reader(w.payload().data(), w.payload().size());
    Record got;
    // The record itself reads well; a bad reference is found only when it is followed.
    ASSERT_TRUE(reader.record(&got));
    std::string text;
    const uint8_t* bytes = nullptr;
    size_t length = 0;
    EXPECT_FALSE(reader.text(got.name, 1 << 20, &text)) << GetParam().what;
    EXPECT_FALSE(reader.bytes(got.name, 1 << 20, &bytes, &length)) << GetParam().what;
}

// Against a tail of 10 bytes, {1, 10} ends at 11, and {11, 0} is refused though it is empty,
// because it starts outside. 0xFFFFFFFF + 2 is 1 in 32 bits, which would look inside the tail if
// the sum were not taken wider or avoided.
INSTANTIATE_TEST_SUITE_P(
    Refs, TailReference,
    ::testing::Values(BadRef{"one past the end", {1, 10}}, BadRef{"starts past the end", {11, 0}},
                      BadRef{"wraps in 32 bits", {0xFFFFFFFFu, 2}},
                      BadRef{"huge length", {0, 0xFFFFFFFFu}}),
    [](const auto& test) { return "case" + std::to_string(test.index); });

TEST(MessageCodec, TextWithANulAndAPayloadShorterThanTheRecordAreRefused) {
    Record r{1, {}, {}};
    auto w = host::MessageWriter::For(3, r);
    r.name = w.add(std::string("ab\0cd", 5));
    w.setRecord(r);
    host::MessageReader reader(w.payload().data(), w.payload().size());
    Record got;
    ASSERT_TRUE(reader.record(&got));
    std::string text;
    EXPECT_FALSE(reader.text(got.name, 64, &text));
    // One byte less than the record needs, so nothing of it may be read.
    host::MessageReader shortOne(w.payload().data(), sizeof(Record) - 1);
    EXPECT_FALSE(shortOne.record(&got));
}

TEST(MessageCodec, ATailPastTheLargestMessageMarksItTooLarge) {
    Record r{1, {}, {}};
    auto w = host::MessageWriter::For(3, r);
    // room() is what the tail can still take: filling it exactly is allowed, and the single byte
    // after it marks the writer. The mark shows up in send, which then fails on an open channel.
    std::string chunk(w.room(), 'x');
    w.add(chunk);
    EXPECT_FALSE(w.tooLarge());
    w.add("y");
    EXPECT_TRUE(w.tooLarge());
    Pair pair;
    EXPECT_FALSE(w.send(pair.ends[0]));
}

}  // namespace

#include "host/process/run_order.h"

namespace {

// Writes an order, reads it back field by field, then spoils one line at a time. The cases also
// pin the order of the written lines, since the reader names a bad line by its number.
TEST(RunOrder, IsReadBackAsWrittenAndRefusedLineByLine) {
    host::RunOrder order;
    order.plan.app.name = "velkar_02";
    order.window = true;
    order.confine = false;
    order.shaderCache = "/tmp/cache";
    order.slots = 12;
    order.renderThreads = -1;
    order.inspector = true;
    order.pictures.all = false;
    order.pictures.every = {7, 64};
    std::string text = host::WriteRunOrder(order);
    host::RunOrder back;
    std::string error;
    ASSERT_TRUE(host::ReadRunOrder(text, &back, &error)) << error << "\n" << text;
    EXPECT_EQ(back.plan.app.name, "velkar_02");
    EXPECT_TRUE(back.window);
    EXPECT_FALSE(back.confine);
    EXPECT_EQ(back.shaderCache, "/tmp/cache");
    EXPECT_EQ(back.slots, 12);
    EXPECT_EQ(back.renderThreads, -1);
    EXPECT_TRUE(back.inspector);
    EXPECT_FALSE(back.pictures.all);
    EXPECT_EQ(back.pictures.every, (std::vector<uint64_t>{7, 64}));
    // Each line that is not one of an order's is refused, naming it.
    struct Bad {
        const char* from;
        const char* to;
        const char* line;
    };
    // Each from text must occur in the written order, as replace throws when find has no match. 65
    // slots, an interval of 0, an unknown word and an unknown key are each refused at their own
    // line.
    for (const Bad& b : {Bad{"velkar applet run 1", "velkar applet run 2", "line 1"},
                         Bad{"window = yes", "window = maybe", "line 2"},
                         Bad{"slots = 12", "slots = 65", "line 5"},
                         Bad{"pictures = every 7 64", "pictures = every 0", "line 8"},
                         Bad{"pictures = every 7 64", "pictures = some", "line 8"},
                         Bad{"render-threads = -1", "threads = 2", "line 6"}}) {
        std::string changed = text;
        changed.replace(changed.find(b.from), std::strlen(b.from), b.to);
        host::RunOrder refused;
        EXPECT_FALSE(host::ReadRunOrder(changed, &refused, &error)) << b.to;
        EXPECT_NE(error.find(b.line), std::string::npos) << error;
    }
    // Cutting just before "plan:" leaves the settings lines whole, so what is refused is the
    // absent plan.
    EXPECT_FALSE(host::ReadRunOrder(text.substr(0, text.find("plan:")), &back, &error));
    EXPECT_NE(error.find("no plan"), std::string::npos) << error;
}

}  // namespace
