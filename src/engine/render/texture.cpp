/*
 * Keeps a texture's pixels in memory and builds textures from JSON content. The loader is
 * registered during static initialisation; when run, it checks the document, creates the texture
 * at its size, fills in pixels and sampling modes, and calls Apply() last. Bad content ends the
 * load with a ContentError that names the place in the file, whereas a wrong count passed to
 * SetPixels is only logged.
 */
#include <algorithm>
#include <filesystem>

#include "engine/content.h"
#include "platform/log.h"
#include "platform/render.h"

namespace platform {

Texture2D::Texture2D(int width, int height) {
    Resize(width, height);
}

// Sizes below 1 become 1, so there is at least one pixel and GetPixel never divides by zero. Old
// contents are not kept: all pixels turn white.
void Texture2D::Resize(int width, int height) {
    width_ = std::max(1, width);
    height_ = std::max(1, height);
    pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), Color::white());
    ++version_;
}

void Texture2D::SetPixel(int x, int y, const Color& c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    // Rows are stored one after another: in a texture 4 wide, (1, 2) is at 2 * 4 + 1 = 9.
    pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)] = c;
}

Color Texture2D::GetPixel(int x, int y) const {
    // Brings any coordinate into 0 to n - 1, so reads, unlike writes, accept positions outside the
    // texture. With n = 4, Clamp turns 5 into 3 and -1 into 0; other modes wrap them to 1 and 3.
    auto fold = [this](int v, int n) {
        if (wrapMode == TextureWrapMode::Clamp) return std::clamp(v, 0, n - 1);
        int m = v % n;
        // In C++ the remainder of a negative number is zero or negative, so -1 % 4 is -1 and needs
        // n added.
        return m < 0 ? m + n : m;
    };
    x = fold(x, width_);
    y = fold(y, height_);
    return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                   static_cast<std::size_t>(x)];
}

void Texture2D::SetPixels(const std::vector<Color>& colors) {
    if (colors.size() != pixels_.size()) {
        log::error("texture: SetPixels needs " + std::to_string(pixels_.size()) + " colours, got " +
                   std::to_string(colors.size()));
        return;
    }
    pixels_ = colors;
}

}  // namespace platform

namespace platform {
namespace {
// Content: {"width": 1, "height": 3, "pixels": [[r,g,b,a], ...] (bottom row first),
//           "wrapMode": "Clamp", "filterMode": "Trilinear"}; pixels default to white.
std::shared_ptr<void> loadTexture(const nlohmann::json& doc, const std::string& file) {
    // Always throws, so the code after each failed check may rely on the condition having held.
    auto fail = [&](const std::string& at, const std::string& what) {
        throw content::ContentError(content::where(file, at) + ": " + what);
    };
    if (!doc.is_object()) fail("", "a texture is a JSON object");
    // An unknown key is an error, so a misspelt field is reported and not silently ignored.
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "width" && it.key() != "height" && it.key() != "pixels" && it.key() != "wrapMode" &&
            it.key() != "filterMode" && it.key() != "name")
            fail("/" + it.key(), "unknown texture field \"" + it.key() + "\"");
    // The upper limit also keeps width * height within an int in the pixel check below: 4096 *
    // 4096 is 16777216. A value written as 3.0 is refused, as it is not a JSON integer.
    auto dim = [&](const char* k) {
        if (!doc.contains(k) || !doc[k].is_number_integer() || doc[k].get<std::int64_t>() < 1 ||
            doc[k].get<std::int64_t>() > 4096)
            fail(std::string("/") + k, "expected a whole number from 1 to 4096");
        return doc[k].get<int>();
    };
    auto tex = std::make_shared<Texture2D>(dim("width"), dim("height"));
    tex->name = doc.value("name", std::filesystem::path(file).stem().string());
    if (doc.contains("pixels")) {
        const auto& px = doc["pixels"];
        if (!px.is_array() || px.size() != static_cast<std::size_t>(tex->width() * tex->height()))
            fail("/pixels", "expected width x height colours");
        std::vector<Color> colors;
        for (std::size_t i = 0; i < px.size(); ++i) {
            const auto& c = px[i];
            if (!c.is_array() || c.size() < 3 || c.size() > 4)
                fail("/pixels/" + std::to_string(i), "expected [r, g, b] or [r, g, b, a]");
            // Alpha starts at 1, so a three-number colour is opaque.
            float v[4] = {0, 0, 0, 1};
            for (std::size_t k = 0; k < c.size(); ++k) {
                if (!c[k].is_number()) fail("/pixels/" + std::to_string(i), "expected numbers");
                v[k] = c[k].get<float>();
            }
            colors.push_back({v[0], v[1], v[2], v[3]});
        }
        tex->SetPixels(colors);
    }
    if (doc.contains("wrapMode")) {
        const auto& w = doc["wrapMode"];
        // "Repeat" is accepted but sets nothing, which leaves the texture's initial mode, just as
        // leaving the field out does; "Bilinear" below works the same way.
        if (w == "Clamp")
            tex->wrapMode = TextureWrapMode::Clamp;
        else if (w != "Repeat")
            fail("/wrapMode", "expected \"Repeat\" or \"Clamp\"");
    }
    if (doc.contains("filterMode")) {
        const auto& f = doc["filterMode"];
        if (f == "Point")
            tex->filterMode = FilterMode::Point;
        else if (f == "Trilinear")
            tex->filterMode = FilterMode::Trilinear;
        else if (f != "Bilinear")
            fail("/filterMode", "expected \"Point\", \"Bilinear\" or \"Trilinear\"");
    }
    tex->Apply();
    return tex;
}

// The constant exists for its initialiser, which performs the registration; the returned true only
// gives it a value.
const bool kRegistered = [] {
    content::registerAssetLoader(typeid(Texture2D), loadTexture);
    return true;
}();
}  // namespace
}  // namespace platform
