// libFuzzer target: scene and template JSON from memory through the content loader, and the
// result copied as Instantiate copies it. A content error is the expected answer to bad input;
// anything else escaping, and every crash, leak or undefined behaviour, is a finding.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/content.h"
#include "engine/world.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace platform;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::unique_ptr<GameObject>> store;
    try {
        const nlohmann::json doc = content::parseText(text, "fuzz.json");
        GameObject* root = content::buildTemplate(doc, "fuzz.json", store);
        std::vector<std::unique_ptr<GameObject>> copies;
        std::vector<GameObject*> created;
        World::cloneTree(root, -2, copies, created);
    } catch (const content::ContentError&) {
    }
    return 0;
}
