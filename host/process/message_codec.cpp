// message_codec.cpp - host side, both processes: records and tails of messages.
#include "host/process/message_codec.h"

namespace host {

// Builds a payload by appending to the tail behind the record, and on the reading side turns a
// TailRef back into bytes or text after checking it. One add that does not fit makes later adds
// and send fail too.
TailRef MessageWriter::add(const void* data, size_t length) {
    if (tooLarge_ || length > room()) {
        tooLarge_ = true;
        return TailRef{};
    }
    // Offsets leave out the record: after a first add of 5 bytes at 0, the next starts at 5.
    TailRef ref{static_cast<uint32_t>(bytes_.size() - fixed_), static_cast<uint32_t>(length)};
    const auto* from = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), from, from + length);
    return ref;
}

bool MessageWriter::send(int fd, const int* fds, size_t fdCount) const {
    if (tooLarge_) return false;
    return SendMessage(fd, kind_, bytes_.data(), bytes_.size(), fds, fdCount);
}

// Call record() first, as it sets where the tail starts. With a tail of 10, offset 8 and length 3
// reach 11 and are refused.
bool MessageReader::bytes(TailRef ref, size_t maxLength, const uint8_t** out,
                          size_t* length) const {
    size_t tail = tailBytes();
    // In 64 bits: offset + length cannot wrap.
    if (ref.length > maxLength || uint64_t(ref.offset) + ref.length > tail) return false;
    *out = data_ + tail_ + ref.offset;
    *length = ref.length;
    return true;
}

bool MessageReader::text(TailRef ref, size_t maxLength, std::string* out) const {
    const uint8_t* at = nullptr;
    size_t length = 0;
    if (!bytes(ref, maxLength, &at, &length)) return false;
    if (length && std::memchr(at, 0, length)) return false;
    out->assign(reinterpret_cast<const char*>(at), length);
    return true;
}

}  // namespace host
