// The run's sound effects at their moments, and the sound option muting them.
#include <gtest/gtest.h>

#include <algorithm>

#include "frame/flow.h"
#include "run/multi_script.h"
#include "run_fixture.h"
#include "state/sa.h"
#include "state/values.h"

using run_test::level;
using run_test::RunWorld;
namespace SA = StandardAssets::SA;
using StandardAssets::Values;

namespace {
// A recruit group, a coin and a breakable wall, one after the other on the track.
std::vector<std::string> track() {
    // The pieces stand at z 20, 35 and 50 on the centre line, so a run to z 60 meets them in that
    // order without any drag. The wall's trigger is as wide as the ground, 10, so the crowd can't
    // pass beside it.
    return {level({run_test::ground(), run_test::group(0.f, 20.f, {{0.f, 0.f}, {0.6f, 0.f}}),
                   R"({"name": "Coin", "position": [0, 0.6, 35], "components": [
                        {"type": "CoinScript", "col": "Coin", "mr": "Coin"},
                        {"type": "BoxCollider", "isTrigger": true, "size": [6, 1, 0.5]},
                        {"type": "MeshRenderer", "primitive": "Cylinder"}]})",
                   R"({"name": "Wall", "position": [0, 0, 50], "components": [
                        {"type": "BlockWall"}, {"type": "BoxCollider", "isTrigger": true, "size": [10, 3, 1],
                         "center": [0, 1.5, 0]}],
                       "children": [{"name": "A", "position": [0, 0.5, 0.6],
                                     "components": [{"type": "BoxCollider"}, {"type": "Rigidbody"}]}]})"})};
}

// Parks a gate at z 500, past the end of the 300 long ground, so the running crowd never reaches
// it and its sound comes just from the test's own Touch() call.
MultiScript* gate(MultiScript::Type type, int value) {
    platform::GameObject* g = platform::CreateGameObject("Gate");
    g->transform()->setPosition({0.f, 1.f, 500.f});
    auto* m = g->AddComponent<MultiScript>();
    m->type = type;
    m->value = value;
    return m;
}

int count(const std::vector<std::string>& v, const std::string& s) {
    return static_cast<int>(std::count(v.begin(), v.end(), s));
}
}  // namespace

TEST(Sounds, PlayAtTheirMomentsUnlessSoundIsOff) {
    // Each pass builds its own RunWorld, and with it a new recorder, so sounds of the first pass
    // can't reach the muted one.
    for (bool soundOn : {true, false}) {
        RunWorld w(track());
        ASSERT_TRUE(w.loaded);
        Values::soundOn = soundOn;
        w.startRun();
        // Three gate members join the player before the recruits are met. They must not add to the
        // "recruit" count, which is expected to be 2 below.
        w.grow(4);
        ASSERT_TRUE(w.runTo(60.f));
        using T = MultiScript::Type;
        const std::pair<MultiScript*, const char*> gates[] = {{gate(T::Add, 2), "gate_good"},
                                                              {gate(T::Mul, 2), "gate_good"},
                                                              {gate(T::Sub, 1), "gate_bad"},
                                                              {gate(T::Div, 2), "gate_bad"}};
        // The new gates live through one frame before they are touched, so they are not used in
        // the same frame they were created.
        w.frames(1);
        for (auto& [g, name] : gates) {
            // Taking the size before each touch ties exactly one new sound to that gate, whatever
            // the run has recorded earlier. The ASSERT also keeps back() from being read on an
            // empty list.
            const std::size_t before = w.services.rec.sounds.size();
            g->Touch();
            if (soundOn) {
                ASSERT_EQ(w.services.rec.sounds.size(), before + 1);
                EXPECT_EQ(w.services.rec.sounds.back(), name);
            }
        }
        SA::End(false, 0.f);
        w.frames(2);
        const auto& s = w.services.rec.sounds;
        if (!soundOn) {
            // The streamed s.front() is evaluated only if the check fails, and then the list has
            // an element.
            EXPECT_TRUE(s.empty()) << s.front();
            continue;
        }
        EXPECT_EQ(count(s, "recruit"), 2);  // one per member who joined
        EXPECT_EQ(count(s, "coin"), 1);
        EXPECT_EQ(count(s, "wall"), 1);
        EXPECT_EQ(s.back(), "lose");
        // In the order the crowd met them.
        auto at = [&](const char* n) { return std::find(s.begin(), s.end(), n) - s.begin(); };
        // at() gives the index of the first match, or the list's size for a missing name; the
        // counts above already prove that the three names are present.
        EXPECT_LT(at("recruit"), at("coin"));
        EXPECT_LT(at("coin"), at("wall"));
    }
}

TEST(Sounds, AWonLevelEndsWithTheWinEffect) {
    RunWorld w({level({run_test::ground()})});
    ASSERT_TRUE(w.loaded);
    w.startRun();
    SA::End(true, 0.5f);
    // Ten frames are about 0.17 s, short of the 0.5 s delay; the 30 more below bring it to about
    // 0.67 s, past it.
    w.frames(10);
    EXPECT_TRUE(w.services.rec.sounds.empty()) << "not before the end sequence's delay";
    w.frames(30);
    ASSERT_EQ(w.services.rec.sounds.size(), 1u);
    EXPECT_EQ(w.services.rec.sounds.back(), "win");
}
