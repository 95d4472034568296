/*
 * Turns a material's JSON document into a Material and registers that conversion with the content
 * system. The loader starts from a material named after the file and overwrites one field per JSON
 * key, with colours and shader names going through their own readers. A wrong type, an
 * out-of-range queue or an unknown key throws a ContentError naming the file and field, so no
 * half-read material is returned.
 */
#include <filesystem>

#include "engine/content.h"
#include "platform/render.h"

namespace platform {

std::shared_ptr<Material> Material::clone() const {
    return std::make_shared<Material>(*this);
}

namespace {
using nlohmann::json;

Color readColor(const json& v, const std::string& file, const std::string& key) {
    // Same forms as colour fields elsewhere: [r, g, b(, a)] or "#rrggbb(aa)".
    auto bad = [&] { throw content::ContentError(content::where(file, "/" + key) + ": expected a colour"); };
    if (v.is_array()) {
        if (v.size() < 3 || v.size() > 4) bad();
        // Alpha starts at 1, so a colour given without it is opaque.
        float c[4] = {0, 0, 0, 1};
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (!v[i].is_number()) bad();
            c[i] = v[i].get<float>();
        }
        return {c[0], c[1], c[2], c[3]};
    }
    if (v.is_string()) {
        std::string s = v.get<std::string>();
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#') bad();
        float c[4] = {0, 0, 0, 1};
        // The count is 3 for "#rrggbb" and 4 with alpha; "#ff8000" gives 1, 128/255 (about 0.502)
        // and 0.
        for (std::size_t i = 0; i < (s.size() - 1) / 2; ++i) {
            std::string hex = s.substr(1 + i * 2, 2);
            // Both characters are checked first because stoi would accept a sign and stop quietly
            // at a bad second digit.
            if (hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) bad();
            c[i] = static_cast<float>(std::stoi(hex, nullptr, 16)) / 255.f;
        }
        return {c[0], c[1], c[2], c[3]};
    }
    bad();
    return {};
}

ShaderKind readShader(const json& v, const std::string& file) {
    // The order must match the values of ShaderKind, because the position found is cast straight
    // to the enum.
    static const char* names[] = {"Standard", "Unlit", "Transparent", "Particle", "Skybox"};
    if (v.is_string())
        for (int i = 0; i < 5; ++i)
            if (v.get<std::string>() == names[i]) return static_cast<ShaderKind>(i);
    throw content::ContentError(content::where(file, "/shader") +
                                ": expected one of Standard, Unlit, Transparent, Particle, Skybox");
}

std::shared_ptr<void> loadMaterial(const json& doc, const std::string& file) {
    if (!doc.is_object())
        throw content::ContentError(content::where(file, "") + ": a material is a JSON object");
    auto m = std::make_shared<Material>(std::filesystem::path(file).stem().string());
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const std::string& k = it.key();
        const json& v = it.value();
        auto fail = [&](const char* what) {
            throw content::ContentError(content::where(file, "/" + k) + ": expected " + what);
        };
        if (k == "name") {
            if (!v.is_string()) fail("a string");
            m->name = v.get<std::string>();
        } else if (k == "shader") {
            m->shader = readShader(v, file);
        } else if (k == "color") {
            m->color = readColor(v, file, k);
        } else if (k == "secondaryColor") {
            m->secondaryColor = readColor(v, file, k);
        } else if (k == "texture") {
            if (!v.is_string()) fail("a string");
            m->texture = v.get<std::string>();
        } else if (k == "enableInstancing") {
            if (!v.is_boolean()) fail("true or false");
            m->enableInstancing = v.get<bool>();
        } else if (k == "renderQueue") {
            // The type test comes first so that get does not meet a string; 3000.0 is refused too,
            // as JSON reads it as a float.
            if (!v.is_number_integer() || v.get<std::int64_t>() < -1 || v.get<std::int64_t>() > 5000)
                fail("a whole number from -1 (the shader's order) to 5000");
            m->renderQueue = v.get<int>();
        } else {
            throw content::ContentError(content::where(file, "/" + k) + ": unknown material field \"" + k +
                                        "\"");
        }
    }
    return m;
}

// Initialised for its side effect, which is to register the loader under the Material type.
const bool kRegistered = [] {
    content::registerAssetLoader(typeid(Material), loadMaterial);
    return true;
}();
}  // namespace

}  // namespace platform
