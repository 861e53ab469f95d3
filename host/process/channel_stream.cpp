// channel_stream.cpp - host side, the applet's process: stdio's cookie streams onto the channel.
#include "host/process/channel_stream.h"

#include <cstring>

namespace host {

namespace {

// Turns stdio output into messages on the channel. Each stream has a heap cookie naming its
// channel and its tag; stdio hands its bytes to WriteOut, which sends them in order as one or more
// output messages, and closing the stream frees the cookie through CloseOut.
struct Cookie {
    int channel;
    OutputStream stream;
};

// The record shares the payload with the data, so its size comes off the limit.
constexpr size_t kChunk = kMaxPayloadBytes - sizeof(OutputRecord);
constexpr size_t kBuffer = 32 * 1024;

ssize_t WriteOut(void* cookie, const char* data, size_t size) {
    auto* c = static_cast<Cookie*>(cookie);
    size_t done = 0;
    while (done < size) {
        size_t n = std::min(kChunk, size - done);
        OutputRecord record;
        record.stream = static_cast<uint32_t>(c->stream);
        auto w = MessageWriter::For(kOutputMessage, record);
        record.bytes = w.add(data + done, n);
        w.setRecord(record);
        if (!w.send(c->channel)) return done ? static_cast<ssize_t>(done) : -1;
        done += n;
    }
    return static_cast<ssize_t>(size);
}

// Only the cookie goes: the channel's descriptor stays open for the other streams that use it.
int CloseOut(void* cookie) {
    delete static_cast<Cookie*>(cookie);
    return 0;
}

}  // namespace

FILE* OpenChannelStream(int channel, OutputStream stream, bool buffered) {
    cookie_io_functions_t functions{};
    functions.write = WriteOut;
    functions.close = CloseOut;
    auto* cookie = new Cookie{channel, stream};
    FILE* file = fopencookie(cookie, "w", functions);
    if (!file) {
        // No stream exists to call CloseOut, so the cookie is freed here.
        delete cookie;
        return nullptr;
    }
    if (buffered)
        setvbuf(file, nullptr, _IOFBF, kBuffer);
    else
        setvbuf(file, nullptr, _IONBF, 0);
    return file;
}

}  // namespace host
