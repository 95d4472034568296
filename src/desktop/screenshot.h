#pragma once
// PNG files of drawn frames.
#include <cstdint>
#include <string>
#include <vector>

namespace bravada::desktop {

// Writes RGBA pixels (rows from the bottom up, as the GPU reads them back) as a PNG, creating the
// file's folder when it is missing. Returns false, with the reason in *error, when nothing was written.
bool writePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgbaBottomUp,
              std::string* error);

}  // namespace bravada::desktop
