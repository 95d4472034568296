#pragma once
// The developer log: info, warning and error lines to standard error, optionally also to a file.
//
// log.h: what a script may ask
//   log::info(line), warning(line), error(line)   one line; never a secret (keys, ids: app_settings.h)
#include <string_view>

namespace platform {

enum class LogLevel { Info, Warning, Error };

namespace log {
void info(std::string_view line);
void warning(std::string_view line);
void error(std::string_view line);
void write(LogLevel level, std::string_view line);
}  // namespace log

}  // namespace platform
