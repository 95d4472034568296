#include "platform/app_settings.h"

#include <cctype>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

#include "engine/json_text.h"
#include "engine/setup.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "platform/storage.h"

namespace platform {
namespace {

struct State {
    bool loaded = false;
    std::map<std::string, std::string, std::less<>> file;                     // entries of the file
    std::map<std::string, std::optional<std::string>, std::less<>> resolved;  // after the environment
    std::set<std::string, std::less<>> warned;
};
State& state() {
    static State s;
    return s;
}

bool isUpper(char c) {
    return c >= 'A' && c <= 'Z';
}
bool isLower(char c) {
    return c >= 'a' && c <= 'z';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Names of the settings that are groups ("adverts": {"fillRate": 1}); such a name with a plain
// value would hide every setting of the group.
constexpr std::string_view kGroups[] = {"adverts"};

bool isGroup(std::string_view key) {
    for (std::string_view g : kGroups)
        if (g == key) return true;
    return false;
}

// Reads the file once. Messages name the file and keys only: parser messages quote the text they
// choked on, which may be a key's value, so they are never passed on. A file that is wrong is an
// error: its faulty entries (or all of it, when it does not read as JSON) do not count, and the
// environment and the defaults stand in for them.
void loadFile(State& s) {
    if (s.loaded) return;
    s.loaded = true;
    const std::string path = AppSettings::filePath();
    if (!storage::exists(path)) {
        log::warning("app settings: " + path + " not found; settings come from the environment only");
        return;
    }
    std::string readError;
    const auto bytes = storage::readFile(path, &readError, 1u << 20);
    if (!bytes) {
        log::error("app settings: " + readError + "; settings come from the environment only");
        return;
    }
    json_text::Failure failure;
    const std::string body(bytes->begin(), bytes->end());
    auto parsed = json_text::parse(body, {}, &failure);
    if (!parsed) {
        const std::string where = failure.positioned ? " at line " + std::to_string(failure.line) +
                                                           ", column " + std::to_string(failure.column)
                                                     : " at " + failure.pointer;
        log::error("app settings: " + path + " is not valid JSON (" +
                   (failure.syntax ? std::string("malformed") : failure.message) + where +
                   "); settings come from the environment only");
        return;
    }
    const nlohmann::json& j = *parsed;
    if (!j.is_object()) {
        log::error("app settings: " + path +
                   " must be a JSON object of strings; settings come from the environment only");
        return;
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.value().is_object()) {
            // A group ("adverts": {"fillRate": 0.9}) reads as "adverts.fillRate"; numbers as their text.
            for (auto e = it.value().begin(); e != it.value().end(); ++e) {
                const std::string key = it.key() + "." + e.key();
                if (e.value().is_string())
                    s.file[key] = e.value().get<std::string>();
                else if (e.value().is_number())
                    s.file[key] = e.value().dump();
                else
                    log::error("app settings: \"" + key + "\" in " + path +
                               " is not a string or a number; ignored");
            }
            continue;
        }
        if (isGroup(it.key())) {
            log::error("app settings: \"" + it.key() + "\" in " + path + " must be a group of settings (\"" +
                       it.key() + "\": {...}); ignored, its settings keep their defaults");
            continue;
        }
        if (!it.value().is_string()) {
            log::error("app settings: \"" + it.key() + "\" in " + path + " is not a string; ignored");
            continue;
        }
        s.file[it.key()] = it.value().get<std::string>();
    }
}

const std::optional<std::string>& resolve(std::string_view key) {
    State& s = state();
    loadFile(s);
    if (auto it = s.resolved.find(key); it != s.resolved.end()) return it->second;
    std::optional<std::string> value;
    const std::string env = AppSettings::environmentName(key);
    if (const char* e = std::getenv(env.c_str()); e && *e) {
        value = e;
    } else if (auto f = s.file.find(key); f != s.file.end() && !f->second.empty()) {
        value = f->second;
    }
    return s.resolved.emplace(std::string(key), std::move(value)).first->second;
}

}  // namespace

std::string AppSettings::environmentName(std::string_view key) {
    std::string out = "BRAVADA_";
    for (std::size_t i = 0; i < key.size(); ++i) {
        const char c = key[i];
        if (i > 0 && isUpper(c)) {
            const char before = key[i - 1];
            const bool nextLower = i + 1 < key.size() && isLower(key[i + 1]);
            if (isLower(before) || isDigit(before) || (isUpper(before) && nextLower)) out += '_';
        }
        if (isLower(c))
            out += static_cast<char>(c - 'a' + 'A');
        else if (isUpper(c) || isDigit(c))
            out += c;
        else
            out += '_';
    }
    return out;
}

std::string AppSettings::filePath() {
    return resources::contentRoot() + "/settings.json";
}

std::string AppSettings::get(std::string_view key) {
    const auto& value = resolve(key);
    if (value) return *value;
    State& s = state();
    if (s.warned.insert(std::string(key)).second)
        log::warning("app settings: \"" + std::string(key) + "\" is not set (neither in " + filePath() +
                     " nor in " + environmentName(key) + ")");
    return {};
}

bool AppSettings::has(std::string_view key) {
    return resolve(key).has_value();
}

void app_settings::reload() {
    state() = State{};
}

}  // namespace platform
