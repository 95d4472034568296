// A script reached through its class: the latest to claim is the one reached; a replaced one going
// leaves it be, and the one reached going takes the handle along.
#include "state/reachable.h"

#include <gtest/gtest.h>

#include "engine/world.h"

namespace {
class Probe : public Reachable<Probe> {
  public:
    void Awake() override { claim(); }
};
}  // namespace

TEST(Reachable, TheLatestClaimIsReachedUntilItsOwnScriptGoes) {
    platform::World world;
    platform::GameObject* first = platform::CreateGameObject("First");
    Probe* a = first->AddComponent<Probe>();
    EXPECT_EQ(Probe::scr.get(), a);
    platform::GameObject* second = platform::CreateGameObject("Second");
    Probe* b = second->AddComponent<Probe>();
    EXPECT_EQ(Probe::scr.get(), b);
    platform::Destroy(first);
    world.frame(1.f / 60.f);
    EXPECT_EQ(Probe::scr.get(), b) << "the replaced script took the live one's handle along";
    platform::Destroy(second);
    world.frame(1.f / 60.f);
    EXPECT_FALSE(Probe::scr);
    EXPECT_EQ(Probe::scr.handle(), platform::Ref<Probe>().handle()) << "the handle was not let go";
}
