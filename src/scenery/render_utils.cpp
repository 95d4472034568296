/*
 * One-shot scene helpers that do their work in Awake or Start and have no per-frame part. They
 * share no state; each acts on the objects or materials listed in its own fields, on its own
 * subtree, or through MapScript for the sky.
 */
#include "scenery/render_utils.h"

#include "meta/map_script.h"
#include "platform/log.h"
#include "platform/resources.h"

using platform::field;

BRAVADA_COMPONENT(MaterialGPU, field("m", &MaterialGPU::m));
BRAVADA_COMPONENT(SkyboxScript);
BRAVADA_COMPONENT(LagTest, field("test", &LagTest::test), field("objs", &LagTest::objs));
BRAVADA_COMPONENT(StringReplace, field("from", &StringReplace::from), field("to", &StringReplace::to));

void MaterialGPU::Awake() {
    const bool on = platform::Graphics::supportsInstancing();
    for (const auto& mat : m)
        if (mat) mat->enableInstancing = on;
}

void SkyboxScript::Start() {
    MapScript::ApplyIslandSky();
}

void LagTest::Start() {
    if (!test) return;
    // Entries whose object is already gone are skipped.
    for (const auto& o : objs)
        if (platform::GameObject* g = o.get()) platform::Destroy(g);
}

namespace {
void rename(platform::GameObject* g, const std::string& from, const std::string& to) {
    std::string n = g->name();
    if (n.find(from) != std::string::npos) {
        std::string out;
        std::size_t at = 0;
        // The search resumes behind each match, so inserted text is never searched again and a
        // `to` that contains `from` still ends.
        for (std::size_t hit; (hit = n.find(from, at)) != std::string::npos; at = hit + from.size())
            out.append(n, at, hit - at).append(to);
        out.append(n, at, std::string::npos);
        g->setName(std::move(out));
    }
    // An inactive child is skipped together with everything below it; the starting object is
    // renamed without this check.
    for (platform::Transform* c : g->transform()->children())
        if (c->gameObject()->activeSelf()) rename(c->gameObject(), from, to);
}
}  // namespace

void StringReplace::Start() {
    // An empty `from` would match everywhere and never advance: a content error.
    if (from.empty()) {
        platform::log::error("StringReplace on " + name() + " has nothing to replace (from is empty)");
        return;
    }
    rename(gameObject(), from, to);
}
