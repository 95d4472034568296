/*
 * Sends each log line to the registered observers first, then to stderr and an optional file if
 * its level reaches the minimum. One function-local state holds the threshold, file and observers,
 * so it exists from first use, even during static initialisation.
 */
#include "platform/log.h"

#include <cstdio>
#include <fstream>
#include <map>

#include "engine/setup.h"

namespace platform::log {
namespace {
struct LogState {
    LogLevel minimum = LogLevel::Info;
    std::ofstream file;
    std::map<int, Observer> observers;
    int nextId = 1;
};
LogState& state() {
    static LogState s;
    return s;
}
const char* prefix(LogLevel level) {
    switch (level) {
        case LogLevel::Warning:
            return "warning: ";
        case LogLevel::Error:
            return "error: ";
        default:
            return "";
    }
}
}  // namespace

void write(LogLevel level, std::string_view line) {
    auto& s = state();
    // Observers run before the level check, so they also get lines below the minimum.
    for (auto& [id, obs] : s.observers) obs(level, line);
    if (level < s.minimum) return;
    // A string_view need not end in a zero byte, hence the explicit length.
    std::fprintf(stderr, "%s%.*s\n", prefix(level), static_cast<int>(line.size()), line.data());
    if (s.file.is_open()) {
        s.file << prefix(level) << line << '\n';
        s.file.flush();
    }
}
void info(std::string_view line) {
    write(LogLevel::Info, line);
}
void warning(std::string_view line) {
    write(LogLevel::Warning, line);
}
void error(std::string_view line) {
    write(LogLevel::Error, line);
}

// An empty path just turns file logging off and counts as success.
bool setFile(const std::string& path) {
    auto& s = state();
    if (s.file.is_open()) s.file.close();
    if (path.empty()) return true;
    s.file.open(path, std::ios::app);
    return s.file.is_open();
}
void setMinimumLevel(LogLevel level) {
    state().minimum = level;
}
int addObserver(Observer observer) {
    auto& s = state();
    s.observers.emplace(s.nextId, std::move(observer));
    return s.nextId++;
}
void removeObserver(int id) {
    state().observers.erase(id);
}

}  // namespace platform::log
