// device_file.cpp - host side: reading a device profile file through the profile's property
// table, and writing one back with the origins of its values.
#include "host/program/device_file.h"

#include <cstdio>
#include <vector>

#include "host/program/toml_text.h"

namespace host {

namespace {

// Turns a TOML profile into a LoadedDevice and back, with the rows of DeviceProperties() deciding
// how a value is typed, checked and written. Reading goes from parsed TOML to a node's text form
// (TextOf), which the row's own read then checks and stores; TomlValue runs the other way.
// ReadDeviceText fills a local LoadedDevice, the base first and the file's own keys over it, and
// hands it to the caller only after the checks on the profile as a whole. Origins are recorded key
// by key on the way in and come out again as the comments of WriteDeviceText.
const Property<DeviceProfile>* FindProperty(const std::string& name) {
    for (const Property<DeviceProfile>& p : DeviceProperties())
        if (p.name == name) return &p;
    return nullptr;
}

// For a value of the right type that the row's read refused; TomlWhat serves when the type itself
// is wrong.
std::string Expected(const Property<DeviceProfile>& p) {
    return p.what + (p.allowed.empty() ? "" : " " + AllowedInWords(p.allowed));
}

// The TOML form of the kind's words, for messages about a value of the wrong type.
std::string TomlWhat(const Property<DeviceProfile>& p) {
    switch (p.shape) {
    case ValueShape::Text:
        return "a string";
    case ValueShape::Integer:
        return "a whole number";
    case ValueShape::Number:
        return "a number";
    case ValueShape::Boolean:
        return "true or false";
    case ValueShape::Size:
        return "a size (a number of bytes, or a string such as \"2M\")";
    case ValueShape::Pair:
        return "two numbers ([A, B])";
    case ValueShape::Grid:
        return "rows of key names ([[\"1\", \"2\"], [\"\", \"3\"]])";
    // TextOf refuses any node for this shape, so the message falls back on the row's own words.
    case ValueShape::Other:
        break;
    }
    return p.what;
}

// Integers are tried first, so 240 stays "240". An empty result means the node is no number, which
// TextOf tests for in both Number and Pair.
std::string NumberText(const toml::node& node) {
    if (auto i = node.as_integer()) return std::to_string(i->get());
    if (auto f = node.as_floating_point()) return property::Real::Write(f->get());
    return "";
}

// The value's text form (property_table.h) from its TOML node; false for a node of another type.
bool TextOf(const Property<DeviceProfile>& p, const toml::node& node, std::string* text) {
    // Only the TOML type is settled here; ranges and allowed values are left to the row's read,
    // which gets this text.
    switch (p.shape) {
    case ValueShape::Text:
        if (!node.as_string()) return false;
        *text = property::Text::Write(node.as_string()->get());
        return true;
    case ValueShape::Integer:
        if (!node.as_integer()) return false;
        *text = std::to_string(node.as_integer()->get());
        return true;
    case ValueShape::Number:
        *text = NumberText(node);
        return !text->empty();
    case ValueShape::Boolean:
        if (!node.as_boolean()) return false;
        *text = node.as_boolean()->get() ? "true" : "false";
        return true;
    case ValueShape::Size:
        // A string passes through as written ("4M" stays "4M") and an integer becomes its digits;
        // the row's read judges both.
        if (node.as_string()) {
            *text = node.as_string()->get();
            return true;
        }
        if (!node.as_integer()) return false;
        *text = std::to_string(node.as_integer()->get());
        return true;
    case ValueShape::Pair: {
        const toml::array* a = node.as_array();
        if (!a || a->size() != 2) return false;
        // [1024, 1024] becomes "1024 1024", which TomlValue splits into its two words again.
        std::string first = NumberText(*a->get(0)), second = NumberText(*a->get(1));
        if (first.empty() || second.empty()) return false;
        *text = first + " " + second;
        return true;
    }
    case ValueShape::Grid: {
        const toml::array* rows = node.as_array();
        if (!rows) return false;
        if (rows->empty()) {
            *text = "none";
            return true;
        }
        std::string grid;
        for (const toml::node& row : *rows) {
            const toml::array* keys = row.as_array();
            if (!keys) return false;
            // [["1", "2"], ["", "3"]] becomes "1 2 / - 3": "/" parts the rows and "-" stands for
            // an empty key name, so neither may be a key's own name.
            if (!grid.empty()) grid += " /";
            for (const toml::node& key : *keys) {
                if (!key.as_string()) return false;
                std::string name = key.as_string()->get();
                // A word of the grid's text form: no blanks, quotes, control characters or
                // separators of its own.
                if (name == "-" || name == "/") return false;
                // Unsigned, so that the bytes of a UTF-8 name above 0x7F pass; as negative chars
                // they would count as control characters.
                for (unsigned char ch : name)
                    if (ch <= 0x20 || ch == '"' || ch == 0x7F) return false;
                grid += (grid.empty() ? "" : " ") + (name.empty() ? std::string("-") : name);
            }
        }
        *text = grid;
        return true;
    }
    case ValueShape::Other:
        break;
    }
    return false;
}

// Carries the source, the target and the error through the recursion of read. It owns none of
// them, so they must outlive it. fail returns false so that a caller can report and leave in one
// statement.
struct Reader {
    const std::string& source;
    LoadedDevice* device;
    std::string* error;

    bool fail(const toml::node& node, const std::string& what) {
        if (error)
            *error = "velkar: " + source + " line " + std::to_string(node.source().begin.line) +
                     ": " + what;
        return false;
    }

    // Every key of table (its name prefix), each set through its property's row.
    bool read(const toml::table& table, const std::string& prefix) {
        for (const auto& [key, node] : table) {
            std::string name = prefix + std::string(key.str());
            if (prefix.empty() && name == "base") continue;  // read first, by ReadDeviceText
            if (const toml::table* inner = node.as_table()) {
                // Tables go one level deep: width under [screen] is looked up as "screen.width",
                // and a table met inside a table is refused.
                if (!prefix.empty())
                    return fail(node, "unknown table '" + name +
                                          "' (a profile's tables: screen, "
                                          "timer, menu, gl)");
                if (!read(*inner, name + ".")) return false;
                continue;
            }
            const Property<DeviceProfile>* p = FindProperty(name);
            if (!p)
                return fail(node, "unknown key '" + name +
                                      "' (velkar devices show default lists a profile's keys)");
            std::string text;
            if (!TextOf(*p, node, &text)) return fail(node, name + " needs " + TomlWhat(*p));
            // A refused value ends the read with earlier keys already stored, which is why
            // ReadDeviceText works on a local copy.
            if (!p->read(device->profile, text)) {
                // A string is shown as the file has it, not in its text form; TextOf has
                // succeeded, so the node is a string here.
                std::string shown = p->shape == ValueShape::Text ? node.as_string()->get() : text;
                return fail(node, name + " needs " + Expected(*p) + ", not " + OneLine(shown));
            }
            // Replaces an origin taken over from the base, so values the file leaves alone keep
            // naming the base's source.
            device->origins[name] = source + " line " + std::to_string(node.source().begin.line);
        }
        return true;
    }
};

// A TOML basic string: quotes, backslashes and control characters escaped.
std::string TomlString(const std::string& value) {
    std::string out = "\"";
    for (unsigned char c : value) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// A value's text form (property_table.h) as TOML.
std::string TomlValue(const Property<DeviceProfile>& p, const DeviceProfile& profile) {
    std::string text = p.write(profile).front();
    std::vector<std::string> words;
    switch (p.shape) {
    case ValueShape::Text: {
        std::string value;
        // Back to the plain value first, since TomlString must escape the value itself and not its
        // text form.
        property::Text::Read(text, &value);
        return TomlString(value);
    }
    case ValueShape::Size:
        // Quoted even when it is all digits: TextOf takes a string for a size, so it reads back.
        return TomlString(text);
    case ValueShape::Pair:
        property::SplitWords(text, &words);
        return "[" + words.at(0) + ", " + words.at(1) + "]";
    case ValueShape::Grid: {
        if (text == "none") return "[]";
        property::SplitWords(text, &words);
        std::string rows = "[\n  [";
        bool first = true;
        // "1 2 / - 3" gives the rows ["1", "2"] and ["", "3"]; first keeps the comma away from the
        // start of a row.
        for (const std::string& word : words) {
            if (word == "/") {
                rows += "],\n  [";
                first = true;
                continue;
            }
            rows += (first ? "" : ", ") + TomlString(word == "-" ? "" : word);
            first = false;
        }
        return rows + "],\n]";
    }
    default:
        return text;
    }
}

std::string Origin(const LoadedDevice& device, const std::string& name) {
    auto it = device.origins.find(name);
    return it == device.origins.end() ? "default" : it->second;
}

}  // namespace

bool ReadDeviceText(const std::string& text, const std::string& source, const std::string& stem,
                    const DeviceResolver& resolve, LoadedDevice* device, std::string* error) {
    toml::table file;
    if (!ParseTomlText(text, source, &file, error)) return false;
    LoadedDevice read;
    read.source = source;
    Reader reader{source, &read, error};
    // The base comes before the file's keys because resolve fills the whole of read; done later,
    // it would overwrite what the file sets.
    if (const toml::node* base = file.get("base")) {
        if (!base->as_string()) return reader.fail(*base, "base needs a string: a profile's name");
        std::string baseError;
        // fail puts "velkar: " in front, so those 8 characters are cut from an error that already
        // has them.
        if (!resolve || !resolve(base->as_string()->get(), &read, &baseError))
            return reader.fail(
                *base, baseError.rfind("velkar: ", 0) == 0 ? baseError.substr(8) : baseError);
        read.source = source;
    }
    // A profile is named by what it says, else by its file; it is its own however it began.
    read.profile.name = stem;
    // The base's origins for these two would otherwise be shown beside a name and title that are
    // not the base's.
    read.origins.erase("name");
    read.origins.erase("title");
    read.profile.title.clear();
    if (!reader.read(file, "")) return false;
    // The title was cleared above, so a base's title does not satisfy this.
    if (read.profile.title.empty()) {
        if (error) *error = "velkar: " + source + ": a profile needs a title (title = \"...\")";
        return false;
    }
    // A name is a word a command line and a file name can hold.
    bool word = !read.profile.name.empty();
    for (unsigned char c : read.profile.name) word = word && c > 0x20 && c != 0x7F && c != '/';
    if (!word) {
        if (error)
            *error = "velkar: " + source + ": a profile's name is one word without '/', not '" +
                     OneLine(read.profile.name) + "'";
        return false;
    }
    // Last, because it judges values together: a file's value may be allowed by its row and still
    // not go with one from the base.
    if (std::string why = CheckDeviceProfile(read.profile); !why.empty()) {
        if (error) *error = "velkar: " + source + ": " + why;
        return false;
    }
    *device = std::move(read);
    return true;
}

std::string WriteDeviceText(const LoadedDevice& device) {
    // In TOML a key after a [table] header belongs to that table, so keys without a dot are
    // gathered apart and put first, whatever the order of the rows.
    std::string top, tables, table;
    for (const Property<DeviceProfile>& p : DeviceProperties()) {
        size_t dot = p.name.find('.');
        std::string key = dot == std::string::npos ? p.name : p.name.substr(dot + 1);
        std::string line =
            key + " = " + TomlValue(p, device.profile) + "  # " + Origin(device, p.name) + "\n";
        if (dot == std::string::npos) {
            top += line;
            continue;
        }
        std::string name = p.name.substr(0, dot);
        // A header is written when the table name changes, so the rows of one table must stand
        // together in DeviceProperties(): TOML does not allow a table to be defined twice.
        if (name != table) {
            tables += "\n[" + name + "]\n";
            table = name;
        }
        tables += line;
    }
    return top + tables;
}

}  // namespace host
