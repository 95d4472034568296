#include "engine/plain_number.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace platform {
namespace {
bool allDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}
}  // namespace

std::optional<std::uint64_t> plainWhole(std::string_view text) {
    if (!allDigits(text)) return std::nullopt;
    std::uint64_t n = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), n);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return std::nullopt;
    return n;
}

std::optional<double> plainDecimal(std::string_view text) {
    const auto dot = text.find('.');
    if (!allDigits(text.substr(0, dot)) ||
        (dot != std::string_view::npos && !allDigits(text.substr(dot + 1))))
        return std::nullopt;
    // Digits only from here, so the conversion cannot meet a sign, exponent or "inf"; only a run of
    // over 300 digits could still overflow.
    const double d = std::strtod(std::string(text).c_str(), nullptr);
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

}  // namespace platform
