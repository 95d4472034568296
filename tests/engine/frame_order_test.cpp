// One frame in which every stage has something to do: the log shows the order the stages ran in.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/animation/animator_controller_loader.h"
#include "engine/input_feed.h"
#include "engine/setup.h"
#include "engine/world.h"
#include "platform/animation.h"
#include "platform/canvas.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/resources.h"

using namespace platform;

namespace {
std::vector<std::string> g_log;
const ParticleSystem* g_particles = nullptr;
float g_particleTimeAtUpdate = -1.f;
const Transform* g_button = nullptr;
Vector3 g_buttonAtUpdate{0.f};
bool g_watching = false;  // from the second frame's Update on

// Every entry first notes the stages seen to have run since Update, the first time they show: the
// particles' clock moved, the button's transform was laid out again.
void note(const std::string& what) {
    static bool particlesNoted = false, layoutNoted = false;
    if (what == "Update") {
        g_watching = g_particles != nullptr;
        particlesNoted = layoutNoted = false;
    }
    if (g_watching && g_particles && !particlesNoted && g_particleTimeAtUpdate >= 0.f &&
        g_particles->time() != g_particleTimeAtUpdate) {
        g_log.push_back("particles");
        particlesNoted = true;
    }
    if (g_watching && !layoutNoted && g_button->position() != g_buttonAtUpdate && what != "Update") {
        g_log.push_back("layout");
        layoutNoted = true;
    }
    g_log.push_back(what);
}

struct Stages : Behaviour {
    Ref<RectTransform> button;
    Ref<GameObject> victim;
    bool recording = false;
    void Start() override {
        note("Start");
        StartCoroutine(nextFrame());
    }
    Routine nextFrame() {
        co_await NextFrame{};
        note("routine");
    }
    void FixedUpdate() override { note("FixedUpdate"); }
    void OnTriggerEnter(Collider*) override { note("OnTriggerEnter"); }
    void Update() override {
        g_particleTimeAtUpdate = g_particles->time();
        g_buttonAtUpdate = g_button->position();
        note(recording ? "Update" : "first Update");
    }
    void LateUpdate() override {
        note("LateUpdate");
        if (!recording) return;
        button->anchorMin =
            button->anchorMax = {0.f, 0.f};  // plain fields: only a layout moves the transform
        Destroy(victim.get());
    }
    void Scheduled() { note("scheduled call"); }
    void Beat() { note("animation event"); }
};
BRAVADA_COMPONENT(Stages, operation("Beat", &Stages::Beat));

struct Latecomer : Behaviour {
    void Start() override { note("new object Start"); }
};
BRAVADA_COMPONENT(Latecomer);

struct Pressed : Behaviour, IPointerDownHandler {
    void OnPointerDown(PointerEventData&) override { note("pointer down"); }
};
BRAVADA_COMPONENT(Pressed);

struct Farewell : Behaviour {
    void OnDestroy() override { note("OnDestroy"); }
};
BRAVADA_COMPONENT(Farewell);
}  // namespace

TEST(FrameOrder, EveryStageRunsInItsPlace) {
    screen::setSize(720, 1280);
    World world;
    constexpr float kStep = 0.02f;  // one fixed step per frame
    Time::setFixedDeltaTime(kStep);

    GameObject* ui = CreateGameObject("UI");
    ui->AddComponent<Canvas>();
    GameObject* button = CreateGameObject("Button", ui->transform());
    auto* rect = button->AddComponent<RectTransform>();
    rect->sizeDelta = {200, 200};
    button->AddComponent<Image>();
    button->AddComponent<Pressed>();

    GameObject* runner = CreateGameObject("Runner");
    runner->AddComponent<BoxCollider>()->setIsTrigger(true);
    auto* particles = runner->AddComponent<ParticleSystem>();
    auto* animator = runner->AddComponent<Animator>();
    // One state of a second with an event at 30 ms: it fires in the second frame.
    animator->controller = animation::parseController(
        nlohmann::json::parse(
            R"({"layers":[{"states":[{"name":"A","length":1,"events":[{"time":0.03,"function":"Beat"}]}]}]})"),
        "test/Stages.json");
    auto* stages = runner->AddComponent<Stages>();
    GameObject* victim = CreateGameObject("Victim");
    victim->AddComponent<Farewell>();
    stages->button = rect;
    stages->victim = victim;
    GameObject* gate = CreateGameObject("Gate");
    gate->AddComponent<BoxCollider>();
    gate->SetActive(false);
    g_particles = particles;
    g_button = button->transform();

    world.frame(kStep);
    ASSERT_EQ(g_log, (std::vector<std::string>{"Start", "FixedUpdate", "first Update", "LateUpdate"}));

    // The second frame: a press, a new object, a collider that starts overlapping, a call due.
    g_log.clear();
    stages->recording = true;
    input_feed::pointerDown({360, 640});
    CreateGameObject("Latecomer")->AddComponent<Latecomer>();
    gate->SetActive(true);
    stages->Invoke(&Stages::Scheduled, 0.f);
    world.frame(kStep);

    const std::vector<std::string> expected = {
        "new object Start", "pointer down",    "FixedUpdate", "OnTriggerEnter", "Update", "scheduled call",
        "routine",          "animation event", "particles",   "LateUpdate",     "layout", "OnDestroy"};
    EXPECT_EQ(g_log, expected);
    g_particles = nullptr;
    g_button = nullptr;
    g_watching = false;
}
