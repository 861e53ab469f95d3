// channel_stream_test.cpp - test side: what the applet's process writes to a stream arrives at
// velkar as output messages of that stream, every byte in order, in chunks that fit a message.
#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "host/process/channel.h"
#include "host/process/channel_stream.h"

namespace {

// Runs a stdio stream over a channel pair, once unbuffered and once buffered. The test's thread
// writes into ends[0] through the FILE while a reader thread receives from ends[1], decodes each
// message and appends its text to got, so the channel drains during the write. A second test
// closes the receiving end first and looks for the stream's error flag.
TEST(ChannelStream, CarriesEveryByteInOrderUnderItsStream) {
    for (bool buffered : {false, true}) {
        int ends[2];
        std::string error;
        ASSERT_TRUE(host::MakeChannelPair(ends, &error));
        std::string written;
        for (int i = 0; i < 20000; ++i) written += "line " + std::to_string(i) + "\n";
        // The explicit length of 15 keeps the bytes after the NUL, which a plain C string would
        // lose.
        written += std::string("a NUL \0 inside\n", 15);
        std::string got;
        std::thread reader([&] {
            host::ReceivedMessage message;
            std::string fault;
            while (host::Receive(ends[1], &message, 5000, &fault) == host::ReceiveResult::Message) {
                host::FromChild decoded;
                ASSERT_TRUE(host::DecodeFromChild(message.kind(), message.payload(),
                                                  message.bytes(), &decoded, &fault))
                    << fault;
                ASSERT_EQ(decoded.kind, host::kOutputMessage);
                EXPECT_EQ(decoded.output.stream, static_cast<uint32_t>(host::OutputStream::GlTrace));
                got += decoded.text;
            }
        });
        FILE* stream = host::OpenChannelStream(ends[0], host::OutputStream::GlTrace, buffered);
        ASSERT_NE(stream, nullptr);
        ASSERT_EQ(std::fwrite(written.data(), 1, written.size(), stream), written.size());
        // Flushes what a buffered stream still holds, so it must come before ends[0] closes. That
        // close ends the reader's loop, and got may be compared only after the join.
        fclose(stream);
        close(ends[0]);
        reader.join();
        close(ends[1]);
        EXPECT_EQ(got.size(), written.size());
        EXPECT_TRUE(got == written) << (buffered ? "buffered" : "unbuffered");
    }
}

TEST(ChannelStream, FailsAWriteOnceVelkarIsGone) {
    int ends[2];
    std::string error;
    ASSERT_TRUE(host::MakeChannelPair(ends, &error));
    close(ends[1]);
    FILE* stream = host::OpenChannelStream(ends[0], host::OutputStream::Log, false);
    ASSERT_NE(stream, nullptr);
    // Unbuffered, so the failed send shows in ferror at once and not at a later flush.
    std::fputs("lost\n", stream);
    EXPECT_TRUE(std::ferror(stream));
    fclose(stream);
    close(ends[0]);
}

}  // namespace
