#pragma once
// The real end section of a level, with a crowd of plain members in front of it, headless.
#include <memory>
#include <string>

#include "../frame/fakes.h"
#include "engine/input_feed.h"
#include "engine/world.h"
#include "frame/flow.h"
#include "level_end/end_script.h"
#include "platform/canvas.h"
#include "platform/input.h"
#include "platform/time.h"
#include "run/player_script.h"
#include "run/stickman_script.h"
#include "run/tutorial_script.h"
#include "scenery/ground_script.h"
#include "state/config.h"

namespace end_fixture {

constexpr float kFrame = 1.f / 60.f;

struct EndSection {
    fakes::Services services;
    std::unique_ptr<platform::World> world = std::make_unique<platform::World>();
    platform::GameObject* section = nullptr;
    PlayerScript* player = nullptr;
    platform::Text* prompt = nullptr;

    EndSection() {
        platform::Time::setFixedDeltaTime(StandardAssets::Config::QualitySettings::fixedDeltaTime);
        GroundScript::rand = 4.5f;
        platform::GameObject* tut = platform::CreateGameObject("Tutorial");
        tut->AddComponent<platform::CanvasGroup>();
        auto* t = tut->AddComponent<TutorialScript>();
        prompt = platform::CreateGameObject("Text", tut->transform())->AddComponent<platform::Text>();
        t->txt = prompt;
        player = platform::CreateGameObject("Player")->AddComponent<PlayerScript>();
        section = platform::Instantiate(platform::resources::Load("Prefabs/End/EndSection"));
        world->frame(kFrame);  // everything starts
    }
    ~EndSection() {
        world.reset();
        platform::Time::setTimeScale(1.f);
    }
    EndScript& end() const { return *EndScript::scr; }

    // A crowd of n members standing just before the end trigger.
    void crowd(int n) {
        for (int i = 0; i < n; ++i) {
            platform::GameObject* g = platform::CreateGameObject("Member", player->transform());
            g->transform()->setPosition({(i % 5) * 0.6f - 1.2f, 0.f, -1.f - 0.6f * (i / 5)});
            auto* s = g->AddComponent<StickmanScript>();
            s->player = player;
            player->stickmans.push_back(s);
        }
    }
    // The run is on and the crowd has reached the end: what the start tap and the end trigger do.
    void reachEnd() {
        StandardAssets::SA::StartGame();
        player->fight = true;
        player->fusion = true;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world->frame(kFrame);
    }
    template <class F>
    int until(F done, int limit) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return i;
            world->frame(kFrame);
        }
        return done() ? limit : -1;
    }
    void tap() {
        platform::input_feed::pointerDown({360.f, 400.f});
        world->frame(kFrame);
        platform::input_feed::pointerUp({360.f, 400.f});
        world->frame(kFrame);
    }
    // Taps until the boy is down; the number of taps, or -1 if he never falls.
    int punchToDeath() {
        for (int taps = 1; taps <= 30; ++taps) {
            tap();
            if (until([&] { return !end().isPunching; }, 600) < 0) return -1;
            if (end().boy.health <= 0.f) return taps;
        }
        return -1;
    }
};

}  // namespace end_fixture
