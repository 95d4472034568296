#pragma once
// The interface's artwork, drawn in code by sprite name: icons ("icon/lock", "icon/settings", ...),
// coins, stars, keys and skin portraits. Shapes are signed distance fields, so edges are smooth at
// any size. They are white with grey shading, so the image's colour gives them theirs.
#include <cstdint>
#include <string_view>
#include <vector>

namespace bravada::desktop {

class SpriteArt {
  public:
    // Whether a sprite of this name is drawn (unknown names are plain rectangles).
    static bool known(std::string_view name);
    // Square RGBA pixels, bottom row first. Returns false (and leaves out empty) for unknown names.
    static bool render(std::string_view name, int size, std::vector<std::uint8_t>& out);
};

}  // namespace bravada::desktop
