#pragma once
// JSON text to a document, with failures told as a place a person can find: the byte, line and
// column, and the JSON pointer of the value being read. Every content file and the settings file
// come through here, so a damaged number (1e400) is an error like any other, never an exception
// escaping the loader.
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace platform::json_text {

struct Failure {
    // Where the reader stopped, for syntax and overflow errors; a value refused by the options has
    // its pointer only (the reader does not tell positions of values it accepted).
    bool positioned = false;
    std::size_t byte = 0;
    std::size_t line = 1, column = 1;
    std::string pointer;  // "/objects/0/components/1/fieldOfView"; "" for the top level
    std::string message;  // our own words; never quotes the text itself
    bool syntax = false;  // malformed text, as opposed to a value out of range
};

struct Options {
    bool comments = false;
    // Content numbers end up as floats: a real number beyond float range is refused here, once,
    // rather than at every conversion.
    bool singlePrecision = false;
};

std::optional<nlohmann::json> parse(std::string_view text, const Options& options, Failure* failure);

}  // namespace platform::json_text
