// channel.cpp - host side, both processes: datagrams with descriptors over a socket pair.
#include "host/process/channel.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace host {

// Carries messages between two processes as datagrams on a connected socket pair. SendMessage puts
// a header, a payload and optional descriptors into one datagram. Receive takes one datagram,
// collects its descriptors before judging it, has CheckFrame compare the header with the size that
// arrived, and only then sets the message's kind and size. The ReceivedMessage owns the
// descriptors until takeFd hands one over or closeFds closes them, so one object can serve for
// message after message.
bool MakeChannelPair(int ends[2], std::string* error) {
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) == 0) return true;
    if (error) *error = std::string("velkar: cannot make a channel: ") + std::strerror(errno);
    return false;
}

bool SendMessage(int fd, uint32_t kind, const void* payload, size_t bytes, const int* fds,
                 size_t fdCount) {
    // Refused before anything is sent: the bounds keep the size within the header's 32 bits and
    // the descriptors within the control buffer.
    if (bytes > kMaxPayloadBytes || fdCount > kMaxPassedFds) return false;
    MessageHeader header{kind, static_cast<uint32_t>(bytes)};
    iovec parts[2] = {{&header, sizeof header}, {const_cast<void*>(payload), bytes}};
    msghdr message{};
    message.msg_iov = parts;
    // An empty payload sends the header alone, so payload may then be null.
    message.msg_iovlen = bytes ? 2 : 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMaxPassedFds)];
    if (fdCount) {
        std::memset(control, 0, sizeof control);
        message.msg_control = control;
        message.msg_controllen = CMSG_SPACE(sizeof(int) * fdCount);
        cmsghdr* c = CMSG_FIRSTHDR(&message);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int) * fdCount);
        std::memcpy(CMSG_DATA(c), fds, sizeof(int) * fdCount);
    }
    // The socket takes a datagram whole or not at all, so a retry after a signal or a full buffer
    // repeats the entire message. MSG_NOSIGNAL turns a vanished peer into an error return instead
    // of SIGPIPE.
    for (;;) {
        ssize_t sent = sendmsg(fd, &message, MSG_NOSIGNAL);
        if (sent == static_cast<ssize_t>(sizeof header + bytes)) return true;
        if (sent < 0 && errno == EINTR) continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            if (poll(&p, 1, -1) < 0 && errno != EINTR) return false;
            continue;
        }
        return false;
    }
}

ReceivedMessage::~ReceivedMessage() { closeFds(); }

int ReceivedMessage::takeFd(size_t i) {
    if (i >= fds_.size()) return -1;
    int fd = fds_[i];
    // The slot stays as -1, so the other indices keep their meaning and closeFds leaves the
    // caller's descriptor open.
    fds_[i] = -1;
    return fd;
}

void ReceivedMessage::closeFds() {
    for (int fd : fds_)
        if (fd >= 0) close(fd);
    fds_.clear();
}

bool CheckFrame(const uint8_t* data, size_t size, MessageHeader* header, std::string* fault) {
    if (size < sizeof(MessageHeader)) {
        if (fault) *fault = "a message of " + std::to_string(size) + " bytes, shorter than its header";
        return false;
    }
    MessageHeader copy;
    std::memcpy(&copy, data, sizeof copy);  // once: what follows reads only the copy
    // size is at least 8 here, so the subtraction cannot wrap: a datagram of 20 bytes must claim
    // exactly 12.
    if (copy.bytes != size - sizeof(MessageHeader)) {
        if (fault)
            *fault = "a message whose header claims " + std::to_string(copy.bytes) +
                     " payload bytes but carries " + std::to_string(size - sizeof(MessageHeader));
        return false;
    }
    if (copy.bytes > kMaxPayloadBytes) {
        if (fault) *fault = "a message of " + std::to_string(copy.bytes) + " payload bytes";
        return false;
    }
    *header = copy;
    return true;
}

ReceiveResult Receive(int fd, ReceivedMessage* out, int timeoutMs, std::string* fault) {
    // A reused message gives up its earlier descriptors first. Its kind and size change only on
    // success, so they are to be read only after Message.
    out->closeFds();
    if (timeoutMs != -1) {
        pollfd p{fd, POLLIN, 0};
        int ready;
        do ready = poll(&p, 1, timeoutMs);
        while (ready < 0 && errno == EINTR);
        if (ready == 0) return ReceiveResult::Nothing;
        if (ready < 0) return ReceiveResult::Closed;
    }
    iovec part{out->data_, sizeof out->data_};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMaxPassedFds)];
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t got;
    // After a poll, MSG_DONTWAIT keeps the call from blocking if the datagram is gone by now.
    // MSG_CMSG_CLOEXEC marks descriptors as they arrive, leaving no gap in which an exec could
    // inherit them.
    do got = recvmsg(fd, &message, MSG_CMSG_CLOEXEC | (timeoutMs == -1 ? 0 : MSG_DONTWAIT));
    while (got < 0 && errno == EINTR);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return ReceiveResult::Nothing;
    if (got <= 0) return ReceiveResult::Closed;  // 0: the other end closed (no empty datagrams)
    // Descriptors first, so that they are closed whatever else is wrong with the message.
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
        // cmsg_len counts the control header too: with a 16-byte header and two descriptors, (24 -
        // 16) / 4 = 2.
        size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (size_t i = 0; i < count; ++i) {
            int passed;
            std::memcpy(&passed, CMSG_DATA(c) + i * sizeof(int), sizeof passed);
            out->fds_.push_back(passed);
        }
    }
    if (message.msg_flags & MSG_TRUNC) {
        if (fault) *fault = "a message longer than " + std::to_string(sizeof out->data_) + " bytes";
        out->closeFds();
        return ReceiveResult::Malformed;
    }
    if (message.msg_flags & MSG_CTRUNC || out->fds_.size() > kMaxPassedFds) {
        if (fault) *fault = "a message with more descriptors than a message may carry";
        out->closeFds();
        return ReceiveResult::Malformed;
    }
    MessageHeader header;
    if (!CheckFrame(out->data_, static_cast<size_t>(got), &header, fault)) {
        out->closeFds();
        return ReceiveResult::Malformed;
    }
    out->kind_ = header.kind;
    out->bytes_ = header.bytes;
    return ReceiveResult::Message;
}

}  // namespace host
