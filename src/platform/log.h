#pragma once
// The developer log: info, warning and error lines to standard error, optionally also to a file.
//
// log.h: what a script may ask
//   log::info(line), warning(line), error(line)   one line; never a secret (keys, ids: app_settings.h)
#include <functional>
#include <string>
#include <string_view>

namespace platform {

enum class LogLevel { Info, Warning, Error };

namespace log {
void info(std::string_view line);
void warning(std::string_view line);
void error(std::string_view line);
void write(LogLevel level, std::string_view line);

// Mirror every line into a file as well (empty path: stop). Returns false if it cannot be opened.
bool setFile(const std::string& path);
// Lines below this level are dropped (tests and benchmarks quieten the log with Warning/Error).
void setMinimumLevel(LogLevel level);
// Observers see every line, even dropped ones; tests use them to check what was logged.
using Observer = std::function<void(LogLevel, std::string_view)>;
int addObserver(Observer observer);
void removeObserver(int id);
}  // namespace log

}  // namespace platform
