/*
 * Encodes a pixel buffer to a PNG on disk through stb_image_write, checking the size, then making
 * the folder, then writing; the first step that fails ends the call with its message.
 */
#include "desktop/screenshot.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

// Our own private copy of the writer: static functions, so no clash with anyone else's.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wshadow"
#endif
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace bravada::desktop {

bool writePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba,
              std::string* error) {
    // Returns false so that each failing step can report and leave in one statement; a null
    // `error` just drops the message.
    auto fail = [&](std::string m) {
        if (error) *error = std::move(m);
        return false;
    };
    // Widening before multiplying keeps the byte count out of int range limits; a 2 by 2 image
    // needs 16 bytes, and a longer buffer passes.
    if (width <= 0 || height <= 0 ||
        rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
        return fail("no pixels to write");
    std::filesystem::path p(path);
    if (p.has_parent_path()) {
        std::error_code ec;
        std::filesystem::create_directories(p.parent_path(), ec);
        // A folder that already exists leaves `ec` clear.
        if (ec) return fail("cannot create the folder " + p.parent_path().string() + ": " + ec.message());
    }
    // The rows come bottom up; PNG rows go top down.
    stbi_flip_vertically_on_write(1);
    if (!stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4))
        return fail("cannot write " + path + ": " + std::strerror(errno));
    return true;
}

}  // namespace bravada::desktop
