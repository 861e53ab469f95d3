// config_file.cpp - host side: reading config.toml into a RunConfig, and showing what is set.
#include "host/program/config_file.h"

#include <toml++/toml.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>

#include "host/platform/input_file.h"
#include "host/program/toml_text.h"
#include "host/session/keys.h"
#include "host/program/options.h"
#include "host/session/run_limits.h"
#include "host/program/window_loader.h"

namespace host {

namespace {

// A setting of the file: its name there, the option that checks and sets it, and how to show
// its value. Add a row here to make an option settable in the file.
struct Setting {
    const char* name;
    const char* option;
    std::function<std::string(const RunPlan&)> show;
};

const std::vector<Setting>& Settings() {
    static const std::vector<Setting> settings = {
        // First: the device's single values below change it.
        {"device", "--device", [](const RunPlan& p) { return p.device.name; }},
        {"screen", "--screen",
         [](const RunPlan& p) {
             // As the applet sees it: turned when landscape is set.
             return std::to_string(p.device.screenWidth()) + "x" +
                    std::to_string(p.device.screenHeight());
         }},
        {"landscape", "--landscape",
         [](const RunPlan& p) { return std::string(p.device.landscape ? "true" : "false"); }},
        {"depth", "--depth", [](const RunPlan& p) { return std::to_string(p.device.depth); }},
        {"heap", "--heap", [](const RunPlan& p) { return FormatByteSize(p.device.heapBytes); }},
        {"keypad", "--keypad",
         [](const RunPlan& p) { return std::string(p.keypad ? "true" : "false"); }},
        {"scale", "--scale",
         [](const RunPlan& p) { return p.scale ? std::to_string(p.scale) : std::string("fit"); }},
        {"speed", "--speed",
         [](const RunPlan& p) {
             char text[16];
             std::snprintf(text, sizeof text, "%g", p.speed);
             return std::string(text);
         }},
        {"fps_cap", "--fps-cap",
         [](const RunPlan& p) { return p.fpsCap ? std::to_string(p.fpsCap) : "off"; }},
        {"out", "--out", [](const RunPlan& p) { return p.outDir; }},
        {"capture_every", "--capture-every",
         [](const RunPlan& p) { return std::to_string(p.captureEvery); }},
        {"capture_format", "--capture-format", [](const RunPlan& p) { return p.captureFormat; }},
        {"shot_every", "--shot-every",
         [](const RunPlan& p) { return p.shotEvery ? std::to_string(p.shotEvery) : "off"; }},
    };
    return settings;
}

std::string Where(const std::string& path, const toml::node& node) {
    return path + " line " + std::to_string(node.source().begin.line);
}

// A TOML value as the text an option takes.
bool AsOptionText(const toml::node& node, std::string* text) {
    if (auto s = node.as_string())
        *text = s->get();
    else if (auto i = node.as_integer())
        *text = std::to_string(i->get());
    else if (auto f = node.as_floating_point()) {
        std::ostringstream o;
        o << f->get();
        *text = o.str();
    } else if (auto b = node.as_boolean())
        *text = b->get() ? "true" : "false";
    else
        return false;
    return true;
}

// The option's message names "--opt"; in the file the setting is called by its own name.
std::string InFileTerms(std::string message, const Setting& s) {
    std::string option = s.option;
    if (message.rfind(option, 0) == 0)
        message = std::string(s.name) + message.substr(option.size());
    return message;
}

bool ApplyKeys(const std::string& path, const toml::table& keys, RunConfig* config,
               std::string* error) {
    for (const auto& [handset, value] : keys) {
        std::string where = Where(path, value) + ": keys.";
        where += handset.str();
        auto code = ParseKey(std::string(handset.str()));
        if (!code) {
            *error = "velkar: " + where + ": not a handset key (" + KeyNames() + ")";
            return false;
        }
        std::vector<std::string> names;
        if (auto s = value.as_string()) {
            names.push_back(s->get());
        } else if (auto list = value.as_array()) {
            for (const toml::node& item : *list) {
                if (!item.as_string()) {
                    *error = "velkar: " + where + ": expected keyboard key names as strings";
                    return false;
                }
                names.push_back(item.as_string()->get());
            }
        } else {
            *error = "velkar: " + where + ": expected a keyboard key name or a list of them";
            return false;
        }
        // The names are the window's to know (its plug-in, loaded only for a window): checked
        // when a window opens, and by velkar config (CheckKeyNames).
        for (const std::string& name : names)
            config->plan.keyBindings.push_back(KeyBinding{name, *code, where});
        config->origins["keys." + KeyName(*code)] = Where(path, value);
    }
    return true;
}

std::string Expected() {
    std::string names;
    for (const Setting& s : Settings()) names += std::string(names.empty() ? "" : ", ") + s.name;
    return names + " or [keys]";
}

}  // namespace

std::string DefaultConfigPath() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg) return std::string(xdg) + "/velkar/config.toml";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.config/velkar/config.toml";
    return "";
}

std::string ConfigPathInArgs(const std::vector<std::string>& args) {
    std::string path;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--config" && i + 1 < args.size()) path = args[i + 1];
        if (args[i].rfind("--config=", 0) == 0) path = args[i].substr(9);
    }
    return path;
}

SettingsFileChoice ChooseSettingsFile(const std::vector<std::string>& args, std::string* error) {
    SettingsFileChoice choice;
    bool none = std::find(args.begin(), args.end(), "--no-config") != args.end();
    choice.path = ConfigPathInArgs(args);
    choice.named = !choice.path.empty();
    if (none && choice.named) {
        *error = "--config and --no-config exclude each other";
        return SettingsFileChoice{};
    }
    const char* env = std::getenv("VELKAR_NO_CONFIG");
    bool envNone = env && *env && std::string(env) != "0";
    choice.userHidden = none || envNone;
    if (!choice.named && (none || envNone)) {
        choice.shown = none ? "none (--no-config)" : "none (VELKAR_NO_CONFIG is set)";
        return choice;
    }
    if (!choice.named) choice.path = DefaultConfigPath();
    choice.shown = choice.path.empty() ? "none (neither XDG_CONFIG_HOME nor HOME is set)"
                                       : choice.path;
    return choice;
}

bool ApplyConfigFile(const std::string& path, bool mustExist, CLI::App& command, RunConfig* config,
                     std::string* error) {
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) {
        if (!mustExist) return true;
        *error = "velkar: no settings file " + path;
        return false;
    }
    // The host's input reader: a FIFO, a folder or /dev/zero is one line, never a wait or an
    // empty file taken silently.
    std::optional<std::string> contents =
        ReadInputFile(path, kMaxSettingsBytes, "the settings file", error);
    toml::table file;
    if (!contents || !ParseTomlText(*contents, path, &file, error)) return false;
    config->configFile = path;
    // The device first, whatever the file's order: its single values change it.
    std::vector<std::pair<std::string, const toml::node*>> entries;
    if (const toml::node* device = file.get("device")) entries.emplace_back("device", device);
    for (const auto& [key, node] : file)
        if (key.str() != "device") entries.emplace_back(std::string(key.str()), &node);
    for (const auto& [name, nodePointer] : entries) {
        const toml::node& node = *nodePointer;
        if (name == "keys") {
            if (!node.as_table()) {
                *error = "velkar: " + Where(path, node) + ": keys must be a table ([keys])";
                return false;
            }
            if (!ApplyKeys(path, *node.as_table(), config, error)) return false;
            continue;
        }
        const Setting* setting = nullptr;
        for (const Setting& s : Settings())
            if (name == s.name) setting = &s;
        if (!setting) {
            *error = "velkar: " + Where(path, node) + ": unknown setting '" + name +
                     "' (expected " + Expected() + ")";
            return false;
        }
        std::string text;
        if (!AsOptionText(node, &text)) {
            *error = "velkar: " + Where(path, node) + ": " + name + " needs a plain value";
            return false;
        }
        if (!command.get_option_no_throw(setting->option)) continue;  // not this command's
        std::string refused;
        if (!GiveOptionValue(command, setting->option, text, &refused)) {
            *error = "velkar: " + Where(path, node) + ": " + InFileTerms(refused, *setting);
            return false;
        }
        if (!config->deviceError.empty()) {  // --device's own message names what it read
            std::string why = config->deviceError;
            if (why.rfind("velkar: ", 0) == 0) why = why.substr(8);
            *error = "velkar: " + Where(path, node) + ": " + why;
            return false;
        }
        config->origins[name] = Where(path, node);
    }
    return true;
}

std::string CheckKeyNames(const RunConfig& config) {
    for (const KeyBinding& b : config.plan.keyBindings) {
        std::optional<bool> known = WindowKeyNameKnown(b.keyboardKey);
        if (!known) return "";  // no window plug-in: nothing can use them, nothing to check
        if (!*known) return UnknownKeyName(b);
    }
    return "";
}

void NoteCommandLine(const CLI::App& command, RunConfig* config) {
    for (const Setting& s : Settings()) {
        const CLI::Option* option = command.get_option_no_throw(s.option);
        if (option && option->count() > 0) config->origins[s.name] = "command line";
    }
}

std::vector<ShownSetting> ShowSettings(const RunConfig& config) {
    std::vector<ShownSetting> shown;
    auto origin = [&](const std::string& name) {
        auto it = config.origins.find(name);
        return it == config.origins.end() ? std::string("default") : it->second;
    };
    for (const Setting& s : Settings())
        shown.push_back({s.name, s.show(config.plan), origin(s.name)});
    std::map<std::string, std::string> keys;  // handset key -> its keyboard keys
    for (const KeyBinding& b : config.plan.keyBindings) {
        std::string& list = keys["keys." + KeyName(b.handsetKey)];
        list += (list.empty() ? "" : ", ") + b.keyboardKey;
    }
    for (const auto& [name, list] : keys) shown.push_back({name, list, origin(name)});
    return shown;
}

}  // namespace host
