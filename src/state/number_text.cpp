#include "state/number_text.h"

#include <cstdio>

namespace StandardAssets::NumberText {
namespace {
// printf follows the C locale's decimal separator; the player always sees a point.
std::string withPoint(const char* buf) {
    std::string s(buf);
    for (char& c : s)
        if (c == ',') c = '.';
    return s;
}
}  // namespace

std::string F1(float v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(v));
    return withPoint(buf);
}

std::string General(float v) {
    // Seven significant digits: what a single-precision value holds, so 1.3000001f reads 1.3.
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(v));
    return withPoint(buf);
}

}  // namespace StandardAssets::NumberText
