// message_codec.h - host side, both processes: a message's payload as a fixed record and a tail.
//
// Every kind of message has a record of fixed size (plain integers, no pointers) at the start
// of its payload; what varies in length (names, text, bytes) goes into the tail behind it and
// is named from the record by a TailRef, an offset and a length into the tail. The reader
// copies the record once and checks each TailRef against the tail it got before handing out
// a byte of it, so a sender can make it read nothing outside the message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "host/process/channel.h"

namespace host {

struct TailRef {
    uint32_t offset = 0;  // from the start of the tail
    uint32_t length = 0;
};

class MessageWriter {
  public:
    // A message of kind whose record is T.
    template <class T>
    static MessageWriter For(uint32_t kind, const T& record) {
        static_assert(std::is_trivially_copyable_v<T>, "records are plain data");
        MessageWriter w(kind, sizeof(T));
        std::memcpy(w.bytes_.data(), &record, sizeof(T));
        return w;
    }
    // Appends to the tail; the reference to put into the record. Past kMaxPayloadBytes the
    // message is marked too large (send() then refuses it) and nothing more is kept.
    TailRef add(const void* data, size_t length);
    TailRef add(std::string_view text) { return add(text.data(), text.size()); }
    // The record again, once its TailRefs are known.
    template <class T>
    void setRecord(const T& record) {
        static_assert(std::is_trivially_copyable_v<T>, "records are plain data");
        if (sizeof(T) == fixed_) std::memcpy(bytes_.data(), &record, sizeof(T));
    }
    bool tooLarge() const { return tooLarge_; }
    // The room the tail has left.
    size_t room() const { return kMaxPayloadBytes - bytes_.size(); }
    bool send(int fd, const int* fds = nullptr, size_t fdCount = 0) const;
    uint32_t kind() const { return kind_; }
    const std::vector<uint8_t>& payload() const { return bytes_; }

  private:
    MessageWriter(uint32_t kind, size_t fixed) : kind_(kind), fixed_(fixed), bytes_(fixed, 0) {}
    uint32_t kind_;
    size_t fixed_;
    std::vector<uint8_t> bytes_;
    bool tooLarge_ = false;
};

class MessageReader {
  public:
    MessageReader(const uint8_t* payload, size_t bytes) : data_(payload), bytes_(bytes) {}
    // Copies the record (once) and marks where the tail starts; false when the payload is
    // shorter than the record.
    template <class T>
    bool record(T* out) {
        static_assert(std::is_trivially_copyable_v<T>, "records are plain data");
        if (bytes_ < sizeof(T)) return false;
        std::memcpy(out, data_, sizeof(T));
        tail_ = sizeof(T);
        return true;
    }
    size_t tailBytes() const { return bytes_ - tail_; }
    // The bytes ref names, when they lie inside the tail and are at most maxLength long.
    bool bytes(TailRef ref, size_t maxLength, const uint8_t** out, size_t* length) const;
    // The same as text; a NUL inside it is refused too (it would cut a C string short).
    bool text(TailRef ref, size_t maxLength, std::string* out) const;

  private:
    const uint8_t* data_;
    size_t bytes_;
    size_t tail_ = 0;
};

}  // namespace host
