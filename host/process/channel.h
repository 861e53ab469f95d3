// channel.h - host side, both processes: messages over a socket pair between velkar and the
// applet's process (and between velkar and its launcher).
//
// A channel is an AF_UNIX SOCK_SEQPACKET socket: each message is one datagram, so its bounds
// come from the kernel, never from a length the other side wrote. A message is a small header
// (its kind and the payload's size) and a payload of at most kMaxPayloadBytes; descriptors may
// travel with it (SCM_RIGHTS). What arrives from the applet's process is untrusted: the
// receiver copies the header once and checks every field against the datagram it got
// (message_codec.h bounds the payload's own fields).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace host {

constexpr size_t kMaxPayloadBytes = 60 * 1024;
constexpr size_t kMaxPassedFds = 4;

struct MessageHeader {
    uint32_t kind = 0;
    uint32_t bytes = 0;  // of the payload that follows
};
static_assert(sizeof(MessageHeader) == 8, "the header is two words on the wire");

// A pair of connected channel ends (close-on-exec); false and errno's text when the kernel
// refuses one.
bool MakeChannelPair(int ends[2], std::string* error);

// Sends one message; fds (at most kMaxPassedFds) go with it. Waits while the socket's buffer is
// full. False when the other end is gone or the message is too large.
bool SendMessage(int fd, uint32_t kind, const void* payload, size_t bytes,
                 const int* fds = nullptr, size_t fdCount = 0);

enum class ReceiveResult {
    Message,    // *out holds one
    Nothing,    // none within the timeout
    Closed,     // the other end is gone
    Malformed,  // a datagram that is no message: *fault says why
};

class ReceivedMessage;
ReceiveResult Receive(int fd, ReceivedMessage* out, int timeoutMs, std::string* fault);

// One message received: its header as checked against the datagram, its payload, and the
// descriptors that came with it (owned: closed by the destructor unless taken).
class ReceivedMessage {
  public:
    ReceivedMessage() = default;
    ~ReceivedMessage();
    ReceivedMessage(const ReceivedMessage&) = delete;
    ReceivedMessage& operator=(const ReceivedMessage&) = delete;

    uint32_t kind() const { return kind_; }
    const uint8_t* payload() const { return data_ + sizeof(MessageHeader); }
    size_t bytes() const { return bytes_; }
    size_t fdCount() const { return fds_.size(); }
    // The i-th descriptor, now the caller's (-1 when there is none or it was taken).
    int takeFd(size_t i);
    void closeFds();

  private:
    friend ReceiveResult Receive(int fd, ReceivedMessage* out, int timeoutMs,
                                 std::string* fault);
    alignas(8) uint8_t data_[sizeof(MessageHeader) + kMaxPayloadBytes];
    uint32_t kind_ = 0;
    size_t bytes_ = 0;
    std::vector<int> fds_;
};

// Receive waits at most timeoutMs (0: only looks; -1: without end) for one message. A datagram
// shorter than a header, cut short, with a size field that is not the datagram's, or with
// descriptors cut off is Malformed.

// Checks a datagram of size bytes as a message: the header copied once, its size field equal
// to what follows it. The one place the framing is checked (Receive and the fuzz target).
bool CheckFrame(const uint8_t* data, size_t size, MessageHeader* header, std::string* fault);

}  // namespace host
