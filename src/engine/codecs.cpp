/*
 * Reads a colour either from a "#RRGGBB" or "#RRGGBBAA" string or from a list of numbers, with
 * alpha 1 when none is given.
 */
#include <cstdlib>

#include "platform/resources.h"

namespace platform {

void FieldCodec<Color>::read(const FieldSource& s, Color& c) {
    if (s.kind() == FieldSource::Kind::String) {
        const std::string h = s.asString();
        if ((h.size() == 7 || h.size() == 9) && h[0] == '#') {
            for (std::size_t i = 1; i < h.size(); ++i)
                if (!std::isxdigit(static_cast<unsigned char>(h[i])))
                    s.fail("malformed colour \"" + h + "\"");
            // Takes two hex digits at i: "#FF8000" gives 255 / 255 = 1, 128 / 255 = about 0.5, and
            // 0.
            auto byte = [&](std::size_t i) {
                return static_cast<float>(std::strtol(h.substr(i, 2).c_str(), nullptr, 16)) / 255.f;
            };
            c = {byte(1), byte(3), byte(5), h.size() == 9 ? byte(7) : 1.f};
            return;
        }
        s.fail("malformed colour \"" + h + "\"");
    }
    float v[4] = {0, 0, 0, 1};
    detail::readFloats(s, v, 4, 3);
    c = {v[0], v[1], v[2], v[3]};
}

}  // namespace platform
