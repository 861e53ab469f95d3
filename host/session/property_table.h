// property_table.h - host side (session): a record of plain data described as a table of
// properties, and the record's line-based text form.
//
// Each row names one field: its kind (how its value is written and read), its name in the text
// form, the values it allows ("1..4096", "16|32") and what it means. The default is the field's
// own initializer, so it is written once. The text form is one "name = value" line a value (a
// list property one line an item), read back strictly: an unknown name, a malformed or refused
// value, a second value of a single property is one error naming the line.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace host {

// How a value of a kind is written where a person writes it (a device file's TOML): which type
// stands for it there. The kind's own text form stays the one the plan's text uses.
enum class ValueShape {
    Text,     // a string
    Integer,  // a whole number
    Number,   // a whole or a decimal number
    Boolean,  // true or false
    Size,     // a whole number of bytes, or a string such as "2M"
    Pair,     // two numbers: [1024, 1024]
    Grid,     // rows of names: [["1", "2", "3"], ["4", "", "6"]] ("" a gap)
    Other,    // not written by people
};

// The kinds of value. Each has its C++ type, a word for messages, its text form and its shape.
namespace property {

struct Text {  // "a quoted text": C escapes for quotes, backslashes and control characters
    using Type = std::string;
    static constexpr ValueShape kShape = ValueShape::Text;
    static constexpr const char* kWhat = "a quoted text";
    static std::string Write(const Type& value);
    static bool Read(const std::string& text, Type* value);
};
struct Int {
    using Type = int;
    static constexpr ValueShape kShape = ValueShape::Integer;
    static constexpr const char* kWhat = "a whole number";
    static std::string Write(Type value) { return std::to_string(value); }
    static bool Read(const std::string& text, Type* value);
};
struct Count {
    using Type = uint64_t;
    static constexpr ValueShape kShape = ValueShape::Integer;
    static constexpr const char* kWhat = "a count";
    static std::string Write(Type value) { return std::to_string(value); }
    static bool Read(const std::string& text, Type* value);
};
struct Bytes {  // 268435456, or with K, M or G: written "256M"
    using Type = uint64_t;
    static constexpr ValueShape kShape = ValueShape::Size;
    static constexpr const char* kWhat = "a size (bytes, or with K, M or G)";
    static std::string Write(Type value);
    static bool Read(const std::string& text, Type* value);
};
struct Real {
    using Type = double;
    static constexpr ValueShape kShape = ValueShape::Number;
    static constexpr const char* kWhat = "a number";
    static std::string Write(Type value);
    static bool Read(const std::string& text, Type* value);
};
struct Bool {
    using Type = bool;
    static constexpr ValueShape kShape = ValueShape::Boolean;
    static constexpr const char* kWhat = "true or false";
    static std::string Write(Type value) { return value ? "true" : "false"; }
    static bool Read(const std::string& text, Type* value);
};
struct Hex32 {  // written 0x0101FFFF; read in hex (0x) or decimal
    using Type = uint32_t;
    static constexpr ValueShape kShape = ValueShape::Integer;
    static constexpr const char* kWhat = "a 32-bit number";
    static std::string Write(Type value);
    static bool Read(const std::string& text, Type* value);
};

// Two whole numbers, "1024 1024"; allowed bounds each.
struct IntPair {
    using Type = std::array<int, 2>;
    using Element = Int;
    static constexpr ValueShape kShape = ValueShape::Pair;
    static constexpr const char* kWhat = "two whole numbers";
    static std::string Write(const Type& value);
    static bool Read(const std::string& text, Type* value);
};
// A range of two numbers, the least first: "1 64"; allowed bounds each.
struct RealRange {
    using Type = std::array<double, 2>;
    using Element = Real;
    static constexpr ValueShape kShape = ValueShape::Pair;
    static constexpr const char* kWhat = "a range of two numbers, least first,";
    static std::string Write(const Type& value);
    static bool Read(const std::string& text, Type* value);
};

// Splits a value into its words and quoted texts ("up \"W\" \"x\"" -> up, "W", "x", each quoted
// one still quoted); false on an unclosed quote.
bool SplitWords(const std::string& text, std::vector<std::string>* words);

}  // namespace property

template <class Record>
struct Property {
    std::string name;
    std::string what;         // the kind, for messages ("a whole number")
    std::string defaultText;  // the default in the text form ("" for an empty list)
    std::string allowed;      // "A..B", "A..", "a|b|c", or "" for any value of the kind
    std::string description;
    ValueShape shape = ValueShape::Other;
    bool list = false;  // one line an item; the lines add up
    // The value's text (a list: each item's).
    std::function<std::vector<std::string>(const Record&)> write;
    // Set (a list: add) the value from its text; false when it is not one.
    std::function<bool(Record&, const std::string&)> read;
    // Clears a list before the first of its lines is read.
    std::function<void(Record&)> clear;
};

template <class Record>
using PropertyTable = std::vector<Property<Record>>;

// What allowed lets through, in words: "from 1 to 4096", "16 or 32", "1 or more".
std::string AllowedInWords(const std::string& allowed);

namespace property {

template <class K, class = void>
struct HasElement : std::false_type {};
template <class K>
struct HasElement<K, std::void_t<typename K::Element>> : std::true_type {};
template <class K, class = void>
struct HasShape : std::false_type {};
template <class K>
struct HasShape<K, std::void_t<decltype(K::kShape)>> : std::true_type {};

template <class K>
constexpr ValueShape ShapeOf() {
    if constexpr (HasShape<K>::value)
        return K::kShape;
    else
        return ValueShape::Other;
}

// Whether value (of a kind of one element, K) is within allowed.
template <class K>
bool AllowsOne(const std::string& allowed, const typename K::Type& value) {
    if (allowed.empty()) return true;
    size_t dots = allowed.find("..");
    if (dots != std::string::npos) {
        typename K::Type low{}, high{};
        if (!K::Read(allowed.substr(0, dots), &low)) return false;
        if (value < low) return false;
        std::string top = allowed.substr(dots + 2);
        return top.empty() || (K::Read(top, &high) && !(high < value));
    }
    std::string text;  // a choice is written plain, a text without its quotes
    if constexpr (std::is_same_v<K, Text>)
        text = value;
    else
        text = K::Write(value);
    for (size_t start = 0;;) {
        size_t bar = allowed.find('|', start);
        if (allowed.compare(start, bar == std::string::npos ? std::string::npos : bar - start,
                            text) == 0)
            return true;
        if (bar == std::string::npos) return false;
        start = bar + 1;
    }
}

// Whether value (of kind K) is within allowed; for a kind of several elements, each of them.
template <class K>
bool Allows(const std::string& allowed, const typename K::Type& value) {
    if constexpr (HasElement<K>::value) {
        for (const auto& element : value)
            if (!AllowsOne<typename K::Element>(allowed, element)) return false;
        return true;
    } else {
        return AllowsOne<K>(allowed, value);
    }
}

}  // namespace property

// A row for field (of kind K) of Record; its default is Record{}'s.
template <class K, class Record>
Property<Record> MakeProperty(std::string name, typename K::Type Record::*field,
                              std::string allowed, std::string description) {
    Property<Record> p;
    p.name = std::move(name);
    p.what = K::kWhat;
    p.defaultText = K::Write(Record{}.*field);
    p.allowed = allowed;
    p.description = std::move(description);
    p.shape = property::ShapeOf<K>();
    p.write = [field](const Record& r) { return std::vector<std::string>{K::Write(r.*field)}; };
    p.read = [field, allowed](Record& r, const std::string& text) {
        typename K::Type value{};
        if (!K::Read(text, &value) || !property::Allows<K>(allowed, value)) return false;
        r.*field = value;
        return true;
    };
    p.clear = [](Record&) {};
    return p;
}

// A row for a list of items of kind K.
template <class K, class Record>
Property<Record> MakeListProperty(std::string name, std::vector<typename K::Type> Record::*field,
                                  std::string description) {
    Property<Record> p;
    p.name = std::move(name);
    p.what = K::kWhat;
    p.description = std::move(description);
    p.shape = property::ShapeOf<K>();
    p.list = true;
    p.write = [field](const Record& r) {
        std::vector<std::string> items;
        for (const auto& item : r.*field) items.push_back(K::Write(item));
        return items;
    };
    p.read = [field](Record& r, const std::string& text) {
        typename K::Type item{};
        if (!K::Read(text, &item)) return false;
        (r.*field).push_back(std::move(item));
        return true;
    };
    p.clear = [field](Record& r) { (r.*field).clear(); };
    return p;
}

// The rows of a record held in field of Outer, named "prefix.NAME".
template <class Outer, class Inner>
void AddNested(PropertyTable<Outer>& table, const std::string& prefix, Inner Outer::*field,
               const PropertyTable<Inner>& rows) {
    for (const Property<Inner>& row : rows) {
        Property<Outer> p;
        p.name = prefix + "." + row.name;
        p.what = row.what;
        p.defaultText = row.defaultText;
        p.allowed = row.allowed;
        p.description = row.description;
        p.shape = row.shape;
        p.list = row.list;
        auto write = row.write;
        auto read = row.read;
        auto clear = row.clear;
        p.write = [field, write](const Outer& o) { return write(o.*field); };
        p.read = [field, read](Outer& o, const std::string& text) { return read(o.*field, text); };
        p.clear = [field, clear](Outer& o) { clear(o.*field); };
        table.push_back(std::move(p));
    }
}

// The text form of record: a line "name = value" for each property, in the table's order (a
// list property a line for each item).
template <class Record>
std::string WriteProperties(const Record& record, const PropertyTable<Record>& table) {
    std::string text;
    for (const Property<Record>& p : table)
        for (const std::string& value : p.write(record)) text += p.name + " = " + value + "\n";
    return text;
}

// One line of a text form taken apart: blank lines and "#" comments have no name.
struct PropertyLine {
    std::string name, value;
    bool blank = false;
    bool malformed = false;
};
PropertyLine SplitPropertyLine(const std::string& line);

// Reads text into record (which holds the defaults of what the text does not set). False and
// one line, "velkar: SOURCE line N: ...", at the first line that is not a known property with a
// value it allows; record may then be partly set.
template <class Record>
bool ReadProperties(const std::string& text, const std::string& source,
                    const PropertyTable<Record>& table, Record* record, std::string* error) {
    std::vector<size_t> seenOn(table.size(), 0);
    size_t lineNumber = 0;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        auto fail = [&](const std::string& what) {
            if (error)
                *error = "velkar: " + source + " line " + std::to_string(lineNumber) + ": " + what;
            return false;
        };
        PropertyLine parts = SplitPropertyLine(line);
        if (parts.blank) continue;
        if (parts.malformed) return fail("expected NAME = VALUE");
        size_t row = 0;
        while (row < table.size() && table[row].name != parts.name) ++row;
        if (row == table.size()) return fail("unknown property '" + parts.name + "'");
        const Property<Record>& p = table[row];
        if (seenOn[row] && !p.list)
            return fail(p.name + " is set twice (first on line " + std::to_string(seenOn[row]) +
                        ")");
        if (!seenOn[row]) p.clear(*record);
        seenOn[row] = lineNumber;
        if (!p.read(*record, parts.value)) {
            std::string expected = p.what;
            if (!p.allowed.empty()) expected += " " + AllowedInWords(p.allowed);
            return fail(p.name + " needs " + expected + ", not '" + parts.value + "'");
        }
    }
    return true;
}

}  // namespace host
