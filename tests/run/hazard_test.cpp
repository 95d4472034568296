// Spike traps, walls, coins and the gift box.
#include <gtest/gtest.h>

#include "frame/flow.h"
#include "platform/animation.h"
#include "run/block_wall.h"
#include "run/coin_in_game.h"
#include "run/coin_script.h"
#include "run/giftbox_collect.h"
#include "run/obstacle_script.h"
#include "run/spike_script.h"
#include "run_fixture.h"
#include "state/values.h"

using run_test::level;
using run_test::RunWorld;

TEST(SpikeTraps, SpringWithinTheirDistanceOfTheCrowdsFrontOrOnceItIsPast) {
    struct Row {
        float ahead;  // trap z minus the crowd's front
        bool springs;
    };
    // The limit of 12.5 is inclusive: a trap 12.6 ahead waits and one exactly 12.5 ahead springs.
    // A negative distance lies behind the front, where a trap springs however far back it is.
    const Row rows[] = {{13.f, false}, {12.6f, false}, {12.5f, true}, {3.f, true}, {-20.f, true}};
    // The run is never started, so the crowd does not move and one world serves all the rows.
    RunWorld w({level({run_test::ground()})});
    for (const Row& r : rows) {
        platform::GameObject* g = platform::CreateGameObject("Trap");
        auto* anim = g->AddComponent<platform::Animator>();
        // The controller supplies the state that is looked up by name below, so the animator needs
        // it before the trap springs.
        anim->controller = platform::resources::LoadAsset<platform::AnimatorController>("Animations/Spike");
        auto* spike = g->AddComponent<SpikeScript>();
        w.crowd().maxZ = 50.f;  // the crowd stands: the front stays where it is set
        g->transform()->setPosition({0.f, 0.f, 50.f + r.ahead});
        w.frames(1);
        // A trap switches itself off once it has sprung, so a disabled script is the sign that it
        // fired.
        EXPECT_EQ(!spike->enabled(), r.springs) << r.ahead;
        EXPECT_EQ(anim->GetCurrentAnimatorStateInfo(0).IsName("Spike"), r.springs) << r.ahead;
    }
    // A second after springing the tutorial's release prompt is no longer due.
    EXPECT_FALSE(w.crowd().tutDone);
    // At 60 frames a second, 61 frames are just over one second.
    w.frames(61);
    EXPECT_TRUE(w.crowd().tutDone);
}

TEST(Walls, BreakOnceOnTheFirstMember) {
    // The trigger is 10 wide, so the crowd cannot go round it. The two loose pieces stand 0.6
    // beyond its centre, on the far side from the crowd, so a push away from the first member
    // sends them forwards.
    const std::string wall = R"({"name": "Wall", "position": [0, 0, 30], "components": [
        {"type": "BlockWall"}, {"type": "BoxCollider", "isTrigger": true, "size": [10, 3, 1], "center": [0, 1.5, 0]}],
        "children": [
          {"name": "A", "position": [-1, 0.5, 0.6], "components": [{"type": "BoxCollider"}, {"type": "Rigidbody"}]},
          {"name": "B", "position": [1, 0.5, 0.6], "components": [{"type": "BoxCollider"}, {"type": "Rigidbody"}]}]})";
    RunWorld w({level({run_test::ground(), wall})});
    auto* blockWall = platform::FindObjectOfType<BlockWall>();
    ASSERT_NE(blockWall, nullptr);
    // The level names no pieces for the wall, so it has gathered the bodies of its children by
    // itself.
    ASSERT_EQ(blockWall->rbs.size(), 2u);
    w.startRun();
    w.grow(8);
    ASSERT_TRUE(w.runTo(28.f));
    // The run goes frame by frame from just before the wall and stops as soon as its collider is
    // off, which keeps the later speed reading close to the first blast.
    for (int i = 0; i < 30 && blockWall->GetComponent<platform::Collider>()->enabled(); ++i) w.frames(1);
    EXPECT_FALSE(blockWall->GetComponent<platform::Collider>()->enabled()) << "broken by the first member";
    // The pieces get two frames to pick up speed before their velocity is read.
    w.frames(2);
    // The pieces fly away from the member, forwards.
    for (auto& rb : blockWall->rbs) EXPECT_GT(rb->velocity().z, 0.1f);
    // The speed is noted just after the break. The rest of the crowd passes the wall on the way to
    // z 34, and a second blast would lift the speed well beyond the slack of 0.5.
    const float speed = blockWall->rbs[0]->speed();
    w.runTo(34.f);
    EXPECT_LE(blockWall->rbs[0]->speed(), speed + 0.5f) << "no second blast for the members behind";
}

TEST(Coins, FiveMembersOnOneCoinCountItOnce) {
    // The trigger is 4 wide, so all five members can pass through it and not just the leader. The
    // script finds its collider and renderer through the object's own name.
    const std::string coin = R"({"name": "Coin", "position": [0, 0.6, 30], "components": [
        {"type": "CoinScript", "col": "Coin", "mr": "Coin"},
        {"type": "BoxCollider", "isTrigger": true, "size": [4, 1, 0.5]}, {"type": "MeshRenderer", "primitive": "Cylinder"}]})";
    RunWorld w({level({run_test::ground(), coin})});
    ASSERT_NE(CoinInGame::scr.get(), nullptr);
    w.startRun();
    w.grow(5);
    // Ten units past the coin the members behind have gone through as well, so a repeated count
    // would show by now.
    ASSERT_TRUE(w.runTo(40.f));
    EXPECT_EQ(CoinInGame::scr->collectedCoins, 1);
    EXPECT_EQ(CoinInGame::scr->txt->text, "1");
    EXPECT_TRUE(CoinInGame::scr->anim->enabled()) << "the counter bounces from the first coin on";
}

TEST(Coins, TheCounterHidesWhenTheLevelEndsWonOrLost) {
    for (bool won : {true, false}) {
        RunWorld w({level({run_test::ground()})});
        w.startRun();
        // The counter is hidden through its parent, so the parent's own flag is checked. It is
        // fetched while the level still runs, and its first check shows that it was visible before
        // the end.
        platform::GameObject* holder = CoinInGame::scr->transform()->parent()->gameObject();
        ASSERT_TRUE(holder->activeSelf());
        StandardAssets::SA::End(won, 0.f);
        w.frames(2);
        EXPECT_FALSE(holder->activeSelf()) << (won ? "won" : "lost");
    }
}

TEST(Obstacles, ShowOnlyTheChildOfTheirKind) {
    const std::string kinds[] = {"Hammer", "Sweeper", "Static", "Swing", "Saw", "Schranke", "Spike", "Move"};
    std::string children, refs;
    for (const std::string& k : kinds) {
        // Each kind gives a child and a field that points to it. Hammer, for example, adds a child
        // named Hammer and the field objHammer with the path Obstacle/Hammer.
        children += std::string(children.empty() ? "" : ", ") + R"({"name": ")" + k + "\"}";
        refs += R"(, "obj)" + k + R"(": "Obstacle/)" + k + "\"";
    }
    // The kind in the level is called Spikes while its child is Spike, so the two names are not
    // interchangeable.
    const std::string obstacle = R"({"name": "Obstacle", "position": [0, 0, 200], "components": [
        {"type": "ObstacleScript", "obstacle": "Spikes")" +
                                 refs + R"(}], "children": [)" + children + "]}";
    RunWorld w({level({run_test::ground(), obstacle})});
    auto* o = platform::FindObjectOfType<ObstacleScript>();
    ASSERT_NE(o, nullptr);
    // Joins the names of the active children in order. A single name therefore proves that the
    // other seven are off; two left on would give something like HammerSpike.
    auto shown = [&] {
        std::string s;
        for (platform::Transform* c : o->transform()->children())
            if (c->gameObject()->activeSelf()) s += c->gameObject()->name();
        return s;
    };
    EXPECT_EQ(shown(), "Spike");
    o->obstacle = ObstacleScript::Obstacle::Hammer;
    // Changing the field alone is not relied on: SetObstacle() applies it, and it must hide the
    // old child as well as show the new one.
    o->SetObstacle();
    EXPECT_EQ(shown(), "Hammer");
}

TEST(GiftBox, IsPickedUpThroughItsZoneAndNeverShownAgain) {
    // The zone's TriggerEvent calls Collect on the gift, so the pickup runs through the event set
    // in the level and not through a call from the test.
    const std::string gift = R"({"name": "Gift", "tag": "Gift", "position": [0, 0.5, 30], "components": [
        {"type": "GiftboxCollect", "mesh": "Gift"}, {"type": "MeshRenderer", "primitive": "Cube"},
        {"type": "BoxCollider", "isTrigger": true, "size": [3, 1, 1]},
        {"type": "TriggerEvent", "onEnter": [{"target": "Gift", "type": "GiftboxCollect", "operation": "Collect"}]}]})";
    RunWorld w({level({run_test::ground(), gift})});
    auto* box = platform::FindObjectOfType<GiftboxCollect>();
    ASSERT_NE(box, nullptr);
    w.startRun();
    ASSERT_TRUE(w.runTo(35.f));
    EXPECT_TRUE(StandardAssets::Values::giftCollected);
    // Only the renderer is switched off. The object itself is still there, so box can be read
    // until the reload.
    EXPECT_FALSE(box->mesh->enabled());
    EXPECT_TRUE(w.running()) << "members pass a gift zone unharmed";
    EXPECT_EQ(w.crowdSize(), 1);
    // The collected flag is static and outlives the level, so the reloaded level has no gift. box
    // is not used after this.
    w.reload();
    EXPECT_EQ(platform::FindObjectOfType<GiftboxCollect>(), nullptr);
}
