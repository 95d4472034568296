#pragma once
// The one rule for numbers a person writes for the game (the command line, the settings file and
// the environment variables that override it): plain decimal digits, with one decimal point only
// where a fraction is allowed. No sign, exponent, hexadecimal, infinity, spaces or trailing text,
// so a value means what it reads as and can never overflow what it is converted to.
#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

// Digits only ("0" to "18446744073709551615"); nullopt for anything else or a larger value.
std::optional<std::uint64_t> plainWhole(std::string_view text);
// Digits with an optional decimal point between digits ("12", "0.25"; not ".5", "5." or "1e3").
std::optional<double> plainDecimal(std::string_view text);

}  // namespace platform
