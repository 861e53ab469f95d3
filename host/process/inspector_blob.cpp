// inspector_blob.cpp - host side, both processes: the inspector's model encoded, and decoded
// with every count and length bounded.
#include "host/process/inspector_blob.h"

#include <cstring>
#include <memory>
#include <type_traits>

namespace host {

namespace {

// Packs an InspectorModel into one run of bytes and rebuilds it on the other side. EncodeInspector
// writes through Writer and DecodeInspector reads through Reader in the same order, with no field
// tags, so a field added to one must be added at the same place in the other. Reader remembers a
// failed read, which lets the decoder read several fields before checking. The decoder fills a
// local model and replaces the caller's only once the whole blob has passed. Texels of an
// unchanged texture are left out and taken from the caller's previous model, so that model must
// survive between calls.
constexpr uint32_t kMagic = 0x56494E32;  // "VIN2": with the device line
// Writer cuts longer strings to this length, and Reader refuses a blob that claims more.
constexpr uint32_t kMaxString = 64 * 1024;
// This cap and those below are applied in decoding only; the encoder writes its counts as they
// are.
constexpr uint32_t kMaxGlCalls = 100000;
constexpr uint32_t kMaxCounts = 1024;
constexpr uint32_t kMaxErrors = 10000;
constexpr uint32_t kMaxTextures = 4096;
constexpr uint32_t kMaxHeld = 100000;
constexpr uint32_t kMaxReport = 100000;
// Keeps one texture to at most 8192 x 8192 x 4 = 268435456 bytes.
constexpr int kMaxTextureSide = 8192;

class Writer {
  public:
    // The argument's type sets the width in the blob, so changing a model field's type changes the
    // format. Sizes, enums and flags are therefore cast to a fixed width by the caller.
    template <class T>
    void put(T value) {
        static_assert(std::is_arithmetic_v<T>, "numbers only");
        bytes_.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    void text(const std::string& s) {
        // The length written is the one after cutting, so the reader stays in step: a 70000-byte
        // string goes out as 65536 and that many bytes.
        uint32_t n = static_cast<uint32_t>(std::min<size_t>(s.size(), kMaxString));
        put(n);
        bytes_.append(s.data(), n);
    }
    void raw(const void* data, size_t n) { bytes_.append(static_cast<const char*>(data), n); }
    std::string take() { return std::move(bytes_); }

  private:
    std::string bytes_;
};

// Reads from bytes it does not own, which must outlive it. at_ never passes size_, so size_ - at_
// cannot wrap, and each read compares its need with that remainder before moving on.
class Reader {
  public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    template <class T>
    bool get(T* value) {
        // A failed read leaves *value and at_ as they were, so a later, smaller read may still
        // succeed; failed_ stays set and is what the decoder goes by.
        if (size_ - at_ < sizeof(T)) return fail();
        std::memcpy(value, data_ + at_, sizeof(T));
        at_ += sizeof(T);
        return true;
    }
    bool text(std::string* s) {
        uint32_t n = 0;
        if (!get(&n) || n > kMaxString || size_ - at_ < n) return fail();
        s->assign(reinterpret_cast<const char*>(data_ + at_), n);
        at_ += n;
        return true;
    }
    // A count of at most most items, each at least itemBytes long in what is left.
    bool count(uint32_t most, size_t itemBytes, uint32_t* n) {
        // Dividing what is left avoids an overflowing product. With 40 bytes left and items of at
        // least 16, a count of 3 is refused, so a short blob cannot ask for a long loop.
        if (!get(n) || *n > most || (size_ - at_) / (itemBytes ? itemBytes : 1) < *n) return fail();
        return true;
    }
    // Hands out a pointer into the blob itself, not a copy.
    bool raw(size_t n, const uint8_t** out) {
        if (size_ - at_ < n) return fail();
        *out = data_ + at_;
        at_ += n;
        return true;
    }
    bool done() const { return at_ == size_; }
    bool failed() const { return failed_; }

  private:
    bool fail() {
        failed_ = true;
        return false;
    }
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
    bool failed_ = false;
};

}  // namespace

// With sent null, the texels of each valid texture travel. Otherwise sent is updated here, at
// encoding, so a blob that is dropped afterwards leaves the decoder without texels the next one
// counts on.
std::string EncodeInspector(const InspectorModel& m, SentTexels* sent) {
    Writer w;
    w.put(kMagic);
    w.put(m.serial);
    w.text(m.appName);
    w.text(m.device);
    w.put(static_cast<uint32_t>(m.samples.size()));
    for (const FrameSample& s : m.samples) {
        w.put(s.totalMs);
        w.put(s.appletMs);
        w.put(s.glMs);
        w.put(s.hostMs);
    }
    w.put(m.fps);
    w.put(m.frames);
    w.put(m.clockMs);
    w.put(static_cast<uint8_t>(m.virtualClock));
    w.put(static_cast<uint8_t>(m.state));
    w.put(static_cast<uint32_t>(m.events.size()));
    for (const EventRecord& e : m.events) {
        w.put(e.time);
        w.put(e.code);
        w.put(e.word);
        w.put(e.dword);
        w.put(static_cast<uint8_t>(e.answer));
        w.text(e.name);
        w.text(e.key);
    }
    w.put(m.glFrame);
    w.put(static_cast<uint32_t>(m.glCalls.size()));
    for (const GlCallLine& c : m.glCalls) {
        w.text(c.name);
        w.text(c.text);
    }
    w.put(static_cast<uint32_t>(m.glCounts.size()));
    for (const auto& [name, n] : m.glCounts) {
        w.text(name);
        w.put(n);
    }
    w.put(static_cast<uint32_t>(m.glErrors.size()));
    for (const GlErrorLine& e : m.glErrors) {
        w.put(e.frame);
        w.text(e.call);
        w.text(e.error);
    }
    w.put(m.glErrorCount);
    w.put(static_cast<uint32_t>(m.textures.size()));
    // Holds only the textures of this blob and then replaces *sent, so a texture that vanishes is
    // forgotten and travels whole if it returns.
    SentTexels now;
    for (const TextureRecord& t : m.textures) {
        w.put(t.name);
        w.put(static_cast<int32_t>(t.width));
        w.put(static_cast<int32_t>(t.height));
        w.text(t.format);
        w.put(t.uploadFrame);
        w.put(t.version);
        w.put(static_cast<uint8_t>(t.bound));
        size_t texels = t.rgba ? t.rgba->size() : 0;
        // Texels count only if they are exactly four bytes each: a 64 x 32 texture needs 8192.
        // Otherwise it travels without them.
        bool valid = t.rgba && t.width > 0 && t.height > 0 &&
                     texels == static_cast<size_t>(t.width) * static_cast<size_t>(t.height) * 4;
        auto it = sent ? sent->find(t.name) : SentTexels::iterator();
        // sent is tested first because the iterator above belongs to no map when sent is null.
        bool known = sent && it != sent->end() && it->second == t.version;
        // 0: no texels; 1: the texels follow; 2: unchanged since the last blob.
        uint8_t kind = !valid ? 0 : known ? 2 : 1;
        w.put(kind);
        // No length goes before the texels, since the decoder works it out from width and height.
        if (kind == 1) w.raw(t.rgba->data(), texels);
        if (valid) now[t.name] = t.version;
    }
    if (sent) *sent = std::move(now);
    w.put(static_cast<uint32_t>(m.held.size()));
    for (const HeldItem& h : m.held) {
        w.put(static_cast<uint8_t>(h.kind));
        w.put(h.classId);
        w.text(h.what);
        w.put(h.refs);
        w.put(h.size);
    }
    w.put(m.heapInUse);
    w.put(m.heapPeak);
    w.put(m.blocks);
    w.put(static_cast<uint32_t>(m.report.size()));
    for (const std::string& line : m.report) w.text(line);
    w.put(static_cast<uint32_t>(m.log.size()));
    for (const std::string& line : m.log) w.text(line);
    return w.take();
}

bool DecodeInspector(const uint8_t* blob, size_t size, InspectorModel* model, std::string* fault) {
    Reader r(blob, size);
    InspectorModel m;
    auto refuse = [&](const char* why) {
        if (fault) *fault = std::string("an inspector update ") + why;
        return false;
    };
    uint32_t magic = 0, n = 0;
    if (!r.get(&magic) || magic != kMagic) return refuse("of another kind");
    r.get(&m.serial);
    r.text(&m.appName);
    r.text(&m.device);
    if (!r.count(InspectorModel::kSamples, 16, &n)) return refuse("with too many frame samples");
    for (uint32_t i = 0; i < n; ++i) {
        FrameSample s;
        r.get(&s.totalMs), r.get(&s.appletMs), r.get(&s.glMs), r.get(&s.hostMs);
        m.samples.push_back(s);
    }
    uint8_t flag = 0, state = 0;
    r.get(&m.fps), r.get(&m.frames), r.get(&m.clockMs), r.get(&flag), r.get(&state);
    m.virtualClock = flag != 0;
    // Checked before the cast, so that m.state cannot hold a value past the last known one.
    if (state > static_cast<uint8_t>(RunState::Stopped)) return refuse("with an unknown state");
    m.state = static_cast<RunState>(state);
    if (!r.count(InspectorModel::kMaxEvents, 25, &n)) return refuse("with too many events");
    // The count check promised only the smallest size per item; long strings can still run out,
    // and the loop then stops at once.
    for (uint32_t i = 0; i < n && !r.failed(); ++i) {
        EventRecord e;
        uint8_t answer = 0;
        r.get(&e.time), r.get(&e.code), r.get(&e.word), r.get(&e.dword), r.get(&answer);
        e.answer = answer != 0;
        r.text(&e.name), r.text(&e.key);
        m.events.push_back(std::move(e));
    }
    r.get(&m.glFrame);
    // Eight bytes is the least a call can take: two empty strings, each with its four-byte length.
    if (!r.count(kMaxGlCalls, 8, &n)) return refuse("with too many GL calls");
    for (uint32_t i = 0; i < n && !r.failed(); ++i) {
        GlCallLine c;
        r.text(&c.name), r.text(&c.text);
        m.glCalls.push_back(std::move(c));
    }
    if (!r.count(kMaxCounts, 8, &n)) return refuse("with too many GL counts");
    for (uint32_t i = 0; i < n && !r.failed(); ++i) {
        std::string name;
        uint32_t count = 0;
        r.text(&name), r.get(&count);
        m.glCounts.emplace_back(std::move(name), count);
    }
    if (!r.count(kMaxErrors, 16, &n)) return refuse("with too many GL errors");
    for (uint32_t i = 0; i < n && !r.failed(); ++i) {
        GlErrorLine e;
        r.get(&e.frame), r.text(&e.call), r.text(&e.error);
        m.glErrors.push_back(std::move(e));
    }
    r.get(&m.glErrorCount);
    if (!r.count(kMaxTextures, 34, &n)) return refuse("with too many textures");
    for (uint32_t i = 0; i < n && !r.failed(); ++i) {
        TextureRecord t;
        int32_t width = 0, height = 0;
        uint8_t bound = 0, kind = 0;
        r.get(&t.name), r.get(&width), r.get(&height), r.text(&t.format), r.get(&t.uploadFrame),
            r.get(&t.version), r.get(&bound), r.get(&kind);
        // Fields after a failed read may hold leftovers, so they are not judged here; the failed
        // check near the end refuses the blob.
        if (r.failed()) break;
        t.width = width;
        t.height = height;
        t.bound = bound != 0;
        if (kind > 2) return refuse("with a texture of unknown form");
        // Both sides are bounded before they are multiplied below. A texture of kind 0 carries no
        // texels, so its size is not checked.
        if (kind != 0 && (width <= 0 || height <= 0 || width > kMaxTextureSide ||
                          height > kMaxTextureSide))
            return refuse("with a texture of impossible size");
        if (kind == 1) {
            const uint8_t* texels = nullptr;
            size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
            // The length is checked against the blob before the vector is made, so a false size
            // costs no allocation.
            if (!r.raw(bytes, &texels)) return refuse("whose texels are cut short");
            // Copied, so the model does not depend on the blob's memory afterwards.
            t.rgba = std::make_shared<const std::vector<uint8_t>>(texels, texels + bytes);
        } else if (kind == 2) {
            // Shares the earlier texels through their pointer instead of copying them. Name,
            // version and both sides must agree; with no match, the texture is kept without
            // texels.
            for (const TextureRecord& old : model->textures)
                if (old.name == t.name && old.version == t.version && old.width == width &&
                    old.height == height)
                    t.rgba = old.rgba;
        }
        m.textures.push_back(std::move(t));
    }
    if (!r.count(kMaxHeld, 21, &n)) return refuse("with too many held items");
    for (uint32_t i = 0; i < n && !r.failed(); ++i) {
        HeldItem h;
        uint8_t kind = 0;
        r.get(&kind), r.get(&h.classId), r.text(&h.what), r.get(&h.refs), r.get(&h.size);
        // As with the state, the range is checked before the cast to the enum.
        if (kind > static_cast<uint8_t>(HeldItem::Kind::Thread)) return refuse("with an unknown item");
        h.kind = static_cast<HeldItem::Kind>(kind);
        m.held.push_back(std::move(h));
    }
    r.get(&m.heapInUse), r.get(&m.heapPeak), r.get(&m.blocks);
    // A line takes at least its four-byte length, so 100 bytes left allow at most 25 lines.
    if (!r.count(kMaxReport, 4, &n)) return refuse("with too long a report");
    for (uint32_t i = 0; i < n && !r.failed(); ++i) {
        std::string line;
        r.text(&line);
        m.report.push_back(std::move(line));
    }
    if (!r.count(InspectorModel::kMaxLog, 4, &n)) return refuse("with too long a log");
    for (uint32_t i = 0; i < n && !r.failed(); ++i) {
        std::string line;
        r.text(&line);
        m.log.push_back(std::move(line));
    }
    // Catches a failed read in the loops and single fields above, whose results were not checked
    // one by one.
    if (r.failed()) return refuse("cut short");
    // Leftover bytes mean the two sides disagree about the layout, so the values already read
    // cannot be relied on.
    if (!r.done()) return refuse("with bytes past its end");
    // velkar's own flags stay.
    m.enabled = model->enabled;
    m.open = model->open;
    m.freezeGl = model->freezeGl;
    *model = std::move(m);
    return true;
}

}  // namespace host
