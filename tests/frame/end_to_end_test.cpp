// The real loader and game scenes, headless: start-up, loading, the menu, a level won, the win
// panel, its button, the reload and the next level's menu; then the save file and the event log.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/input_feed.h"
#include "engine/setup.h"
#include "engine/world.h"
#include "fakes.h"
#include "frame/flow.h"
#include "frame/game_script.h"
#include "frame/static_objects.h"
#include "level_end/meter_script.h"
#include "platform/audio.h"
#include "platform/canvas.h"
#include "platform/device.h"
#include "platform/input.h"
#include "platform/render.h"
#include "platform/time.h"
#include "state/config.h"
#include "state/nrbf.h"
#include "ui_kit/level_bar.h"
#include "ui_kit/resources.h"
#include "ui_kit/stage_script.h"

using namespace StandardAssets;
namespace fs = std::filesystem;

namespace {
const float kFrame = 1.f / 60.f;

struct RealGame {
    fs::path dir;
    std::string previousDir;
    std::unique_ptr<platform::World> world;
    RealGame() {
        dir = fs::temp_directory_path() / ("bravada-e2e-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        previousDir = platform::storage::persistentDataPath();
        platform::storage::setPersistentDataPath(dir.string());
        fakes::resetGameState();
        world = std::make_unique<platform::World>();
    }
    ~RealGame() {
        world.reset();
        platform::storage::setPersistentDataPath(previousDir);
        fs::remove_all(dir);
        fakes::resetGameState();
    }
    // Runs frames until `done` holds; false if it did not within `limit` frames.
    template <class F>
    bool runUntil(F done, int limit = 600) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            world->frame(kFrame);
        }
        return done();
    }
    void click(platform::GameObject* button) {
        auto* rt = button->GetComponent<platform::RectTransform>();
        ASSERT_NE(rt, nullptr);
        const platform::Rect r = rt->screenRect();
        const platform::Vector2 p(r.x + r.width / 2, r.y + r.height / 2);
        platform::GameObject* top = platform::EventSystem::RaycastTop(p);
        ASSERT_TRUE(top && top->transform()->IsChildOf(button->transform()))
            << "something covers the button: " << (top ? top->name() : std::string("nothing"));
        platform::input_feed::pointerDown(p);
        world->frame(kFrame);
        platform::input_feed::pointerUp(p);
        world->frame(kFrame);
    }
    std::vector<nlohmann::ordered_json> events() const {
        std::vector<nlohmann::ordered_json> out;
        std::ifstream in(dir / "analytics.jsonl");
        std::string line;
        while (std::getline(in, line)) out.push_back(nlohmann::ordered_json::parse(line));
        return out;
    }
};

// The level bar's label in the look the design shows.
std::string levelLabel() {
    LevelText* t = platform::FindObjectOfType<LevelText>();
    return t && t->text ? t->text->text : "";
}

bool menuShown() {
    CanvasChecker* c = CanvasChecker::scr.get();
    return c && c->menu && c->menu->activeInHierarchy() && platform::FindGameObject("Menu") != nullptr;
}
}  // namespace

TEST(EndToEnd, FromProcessStartThroughAWonLevelToTheNextMenu) {
    RealGame g;
    ASSERT_TRUE(g.world->loadSceneNow(0));
    EXPECT_TRUE(platform::storage::exists(SA::Hide::SavePath()));  // the start-up save
    ASSERT_TRUE(g.runUntil([] { return platform::scenes::activeSceneIndex() == 1; }));
    ASSERT_TRUE(g.runUntil([] { return menuShown() && Fade::scr && !Fade::scr->animate; }));
    platform::GameObject* prompt = platform::FindGameObject("Prompt");
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->transform()->Find("Text")->gameObject()->GetComponent<platform::Text>()->text,
              "TAP TO START");
    EXPECT_EQ(levelLabel(), "LEVEL 1");

    SA::StartGame();  // what the tap-to-start handler calls
    EXPECT_TRUE(CanvasChecker::scr->game->activeSelf());
    EXPECT_FALSE(CanvasChecker::scr->menu->activeSelf());
    for (int i = 0; i < 150; ++i) g.world->frame(kFrame);  // 2.5 seconds of play
    ASSERT_TRUE(MeterScript::scr && MeterScript::scr->txt);
    platform::GameObject* meterLabels = MeterScript::scr->txt->gameObject();
    EXPECT_TRUE(meterLabels->activeInHierarchy());
    SA::End(true, 1.f);
    ASSERT_TRUE(
        g.runUntil([] { return GameScript::scr->currentVersion.winPanel->activeInHierarchy(); }, 120));
    EXPECT_FALSE(meterLabels->activeInHierarchy()) << "the meter's labels read through the win panel";
    EXPECT_EQ(Values::currentLevel, 1);

    // The first level awards no skin: the panel offers the triple claim and, a moment later, its
    // refusal, revealed last after the fill towards the next level skin; a player refuses once it
    // has popped in.
    platform::GameObject* cont =
        GameScript::scr->currentVersion.winPanel->transform()->Find("Buttons/Claim/NoThanks")->gameObject();
    ASSERT_TRUE(g.runUntil([cont] { return cont->activeInHierarchy(); }, 180));
    for (int i = 0; i < 30; ++i) g.world->frame(kFrame);
    g.click(cont);
    // The reload fades out, replaces the scene and fades the next level's menu in.
    ASSERT_TRUE(g.runUntil(
        [] {
            return platform::FindGameObject("WinPanel") == nullptr ||
                   !GameScript::scr->currentVersion.winPanel->activeSelf();
        },
        120));
    // The first win of a fresh install: the next scene opens with the rate-us prompt; "later" closes it.
    ASSERT_TRUE(g.runUntil([] {
        return CanvasChecker::scr && CanvasChecker::scr->rate->activeSelf() && Fade::scr &&
               !Fade::scr->animate;
    }));
    g.click(CanvasChecker::scr->rate->transform()->Find("Panel/Close")->gameObject());
    ASSERT_TRUE(g.runUntil([] { return menuShown(); }));
    EXPECT_EQ(levelLabel(), "LEVEL 2");
    EXPECT_FALSE(Values::levelCompleted.has_value());

    auto d = nrbf::DecodeData(*platform::storage::readFile(SA::Hide::SavePath()));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->currentLevel, 1);
    EXPECT_EQ(d->allLevels, 1);
    EXPECT_FALSE(d->firstStart);  // reached the file with the level's finish event
    auto all = g.events();
    std::vector<nlohmann::ordered_json> ev;  // the progress events (the adverts have their own tests)
    for (auto& e : all)
        if (e["event"].get<std::string>().rfind("video_ads_", 0) != 0) ev.push_back(e);
    ASSERT_EQ(ev.size(), 3u);
    EXPECT_EQ(ev[0]["event"], "level_start");
    EXPECT_EQ(ev[0]["params"]["level_number"], 1);
    EXPECT_EQ(ev[0]["params"].begin().key(), "level_number");  // parameters keep their order
    EXPECT_EQ(ev[1]["event"], "level_finish");
    EXPECT_EQ(ev[1]["params"]["result"], "win");
    EXPECT_EQ(ev[1]["params"]["level_number"], 1);
    EXPECT_EQ(ev[1]["params"]["time"], 3);  // 2.5 s of play and the one-second end delay, truncated
    EXPECT_EQ(ev[1]["params"]["continue"], 0);
    EXPECT_EQ(ev[2]["event"], "rate_us");
    EXPECT_EQ(ev[2]["params"]["show_reason"], "new_player");
    EXPECT_EQ(ev[2]["params"]["rate_result"], "0");
}

namespace {
platform::GameObject* child(platform::GameObject* root, const char* path) {
    platform::Transform* t = root ? root->transform()->Find(path) : nullptr;
    return t ? t->gameObject() : nullptr;
}
std::string caption(platform::GameObject* button) {
    return button->GetComponentInChildren<platform::Text>(true)->text;
}
// The face in the palette's green for on, red for off.
::testing::AssertionResult looksOn(platform::GameObject* button, bool on) {
    const platform::Color face =
        button->transform()->Find("Scale/Front")->gameObject()->GetComponent<platform::Image>()->color;
    const platform::Color want = Resources::GetColors(on ? UIColors::green : UIColors::red)[2];
    if (face == want) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the face is " << face.r << " " << face.g << " " << face.b;
}
Data saved() {
    return *nrbf::DecodeData(*platform::storage::readFile(SA::Hide::SavePath()));
}

// A recording audio backend for one test.
struct AudioRecord {
    fakes::Recorded rec;
    AudioRecord() { platform::audio::setBackend(std::make_unique<fakes::Audio>(rec)); }
    ~AudioRecord() {
        platform::audio::setBackend(nullptr);
        platform::audio::SetMuted(false);
    }
};
}  // namespace

TEST(EndToEnd, SettingsScreenTogglesSaveRedrawAndMuteAtOnce) {
    RealGame g;
    AudioRecord audio;
    std::vector<std::string> opened;
    platform::device::setOpener([&](const std::string& a) { opened.push_back(a); });
    ASSERT_TRUE(g.world->loadSceneNow(0));
    ASSERT_TRUE(g.runUntil([] { return menuShown() && Fade::scr && !Fade::scr->animate; }));

    g.click(platform::FindGameObject("SettingsButton"));
    CanvasChecker* c = CanvasChecker::scr.get();
    ASSERT_TRUE(c->settings->activeInHierarchy());
    EXPECT_FALSE(c->menu->activeSelf());
    platform::GameObject* panel = child(c->settings, "Panel");
    platform::GameObject* sound = child(panel, "Sound/Toggle");
    platform::GameObject* haptic = child(panel, "Haptic/Toggle");
    ASSERT_TRUE(sound && haptic);
    EXPECT_EQ(caption(sound), "ON");
    EXPECT_TRUE(looksOn(sound, true));
    EXPECT_EQ(audio.rec.sounds, std::vector<std::string>{"button"});  // the settings button's press

    // Sound off: saved, drawn red "OFF", muted at once, and the press itself is not heard.
    g.click(sound);
    EXPECT_FALSE(Values::soundOn);
    EXPECT_FALSE(saved().soundOn);
    EXPECT_EQ(caption(sound), "OFF");
    EXPECT_TRUE(looksOn(sound, false));
    EXPECT_TRUE(platform::audio::muted());
    EXPECT_EQ(audio.rec.sounds.size(), 1u);

    // Haptics twice: back where it was, saved after each press, green "ON" again.
    g.click(haptic);
    EXPECT_FALSE(saved().hapticOn);
    EXPECT_EQ(caption(haptic), "OFF");
    EXPECT_TRUE(looksOn(haptic, false));
    g.click(haptic);
    EXPECT_TRUE(Values::hapticOn);
    EXPECT_TRUE(saved().hapticOn);
    EXPECT_EQ(caption(haptic), "ON");
    EXPECT_TRUE(looksOn(haptic, true));

    // The privacy policy opens its address and saves too, changing no option.
    std::filesystem::remove(SA::Hide::SavePath());
    g.click(child(panel, "Privacy"));
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_TRUE(platform::storage::exists(SA::Hide::SavePath()));
    EXPECT_FALSE(saved().soundOn);
    EXPECT_EQ(audio.rec.sounds.size(), 1u) << "nothing is heard while sound is off";

    // Sound on again: heard from this press on.
    g.click(sound);
    EXPECT_TRUE(saved().soundOn);
    EXPECT_EQ(caption(sound), "ON");
    EXPECT_EQ(audio.rec.sounds.size(), 2u);

    g.click(child(panel, "Back"));
    EXPECT_TRUE(menuShown());
    EXPECT_FALSE(c->settings->activeSelf());
    platform::device::setOpener(nullptr);
}

TEST(EndToEnd, DeveloperKeysDriveTheLevelOnlyWhenTurnedOn) {
    for (bool on : {false, true}) {
        RealGame g;
        platform::input::setDeveloperKeys(on);
        ASSERT_TRUE(g.world->loadSceneNow(0));
        ASSERT_TRUE(g.runUntil([] { return menuShown() && Fade::scr && !Fade::scr->animate; }));
        auto press = [&](const char* key) {
            platform::input_feed::keyDown(key);
            g.world->frame(kFrame);
        };
        press("y");
        press("x");
        press("f");
        StageScript* row = StageScript::scr.get();
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(SA::Hide::isGame, on);
        EXPECT_EQ(row->stagePointScripts.size(), on ? 3u : 0u);
        EXPECT_EQ(row->currentStage, on ? 1 : 0);
        press("g");
        press("g");  // a second win in a row counts nothing
        EXPECT_FALSE(SA::Hide::isGame);
        g.runUntil([] { return false; }, 5);
        EXPECT_EQ(Values::currentLevel, on ? 1 : 0);
        EXPECT_EQ(Values::levelCompleted.has_value(), on);
        platform::input::setDeveloperKeys(false);
    }
}

// With the developer keys on, each key does one thing: F starts the level and leaves the clock
// running, P pauses and resumes it; J reloads the scene and the reload ends the run, so the next
// level starts again from its menu, by F or by a tap, at normal speed.
TEST(EndToEnd, EachDeveloperKeyDoesOneThingAndAReloadEndsTheRun) {
    RealGame g;
    platform::input::setDeveloperKeys(true);
    ASSERT_TRUE(g.world->loadSceneNow(0));
    auto settled = [] { return menuShown() && Fade::scr && !Fade::scr->animate; };
    ASSERT_TRUE(g.runUntil(settled));
    auto press = [&](const char* key) {
        platform::input_feed::keyDown(key);
        g.world->frame(kFrame);
    };
    press("f");
    EXPECT_TRUE(SA::Hide::isGame);
    EXPECT_FLOAT_EQ(platform::Time::timeScale(), 1.f) << "F also froze the level";
    press("p");
    EXPECT_FLOAT_EQ(platform::Time::timeScale(), 0.f);
    press("p");
    EXPECT_FLOAT_EQ(platform::Time::timeScale(), 1.f);

    // Reloads from a running level, in slow motion (the final blow) and paused (a tutorial stop).
    for (float scale : {1.f, 0.05f, 0.f}) {
        SCOPED_TRACE(scale);
        ASSERT_TRUE(SA::Hide::isGame);
        platform::Time::setTimeScale(scale);
        press("j");
        ASSERT_TRUE(g.runUntil([] { return Fade::scr && Fade::scr->animate; }, 30));
        ASSERT_TRUE(g.runUntil(settled, 300)) << "the reload never reached the menu";
        EXPECT_FALSE(SA::Hide::isGame) << "the run went on through the reload";
        EXPECT_FLOAT_EQ(platform::Time::timeScale(), 1.f);
        EXPECT_FLOAT_EQ(platform::Time::fixedDeltaTime(), Config::QualitySettings::fixedDeltaTime);
        if (scale == 0.05f) {
            // A tap on the open track starts this one.
            const platform::Vector2 p(static_cast<float>(platform::Screen::width()) * 0.5f,
                                      static_cast<float>(platform::Screen::height()) * 0.55f);
            ASSERT_FALSE(platform::EventSystem::IsPointerOverGameObject(p));
            platform::input_feed::pointerDown(p);
            g.world->frame(kFrame);
            platform::input_feed::pointerUp(p);
            g.world->frame(kFrame);
        } else {
            press("f");
        }
        EXPECT_TRUE(SA::Hide::isGame) << "the next level did not start";
    }
    platform::input::setDeveloperKeys(false);
}
