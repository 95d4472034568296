/*
 * Loads scene 1 in the background, holds it until start-up is done, and passes scene changes
 * through a fade. LoadScript starts the load after half a second and waits for both the load and
 * the shared counter maxOperation, then asks SA::LoadScene for a fade whose action releases the
 * held scene. LoadBar follows the static loadProgress. Fade raises the counter when a fade starts
 * and lowers it when one finishes, so the loader also waits for a fade in progress.
 */
#include "frame/load_script.h"

#include "frame/flow.h"
#include "platform/log.h"
#include "platform/time.h"
#include "state/config.h"
#include "state/sa.h"

using platform::field;

namespace StandardAssets {

// Awake passes the same "StartLoad" string to Invoke, so the two must be renamed together.
BRAVADA_COMPONENT_NAMED(LoadScript, "LoadScript", field("load", &LoadScript::load),
                        platform::operation("StartLoad", &LoadScript::StartLoad));
BRAVADA_COMPONENT_NAMED(LoadBar, "LoadBar");
BRAVADA_COMPONENT_NAMED(Fade, "Fade");

// ---- loader ------------------------------------------------------------------------------------------
void LoadScript::Awake() {
    if (Config::DesignSettings::version == Version::game)
        if (platform::GameObject* panel = load.get()) panel->SetActive(true);
    Invoke("StartLoad", 0.5f);
}

void LoadScript::StartLoad() {
    startLoad = true;
    StartCoroutine(LoadYourAsyncScene());
}

platform::Routine LoadScript::LoadYourAsyncScene() {
    asyncLoad = platform::scenes::LoadSceneAsync(1);
    // Keeps the loaded scene from taking over by itself; the action queued in Load lifts this once
    // the screen is opaque.
    asyncLoad->allowSceneActivation = false;
    // A second share of the handle, so the loop keeps a valid one whatever happens to the member.
    auto op = asyncLoad;
    while (!op->isDone) co_await platform::NextFrame{};
}

void LoadScript::Update() {
    if (!startLoad || !asyncLoad) return;
    // A held load stops at 0.9, so dividing by 0.9 makes that a full bar: 0.45 shows as half.
    loadProgress = asyncLoad->progress / 0.9f;
    platform::log::info("S " + std::to_string(maxOperation));
    // The count may be below zero, as Fade::OnDestroy also lowers it, hence <= rather than ==.
    if (asyncLoad->progress == 0.9f && maxOperation <= 0) {
        Load();
        setEnabled(false);  // hands over once
    }
}

void LoadScript::Load() {
    // The action runs only when the fade ends, so it holds a Ref and checks it instead of keeping
    // a bare this.
    platform::Ref<LoadScript> self = this;
    SA::LoadScene(-1, [self] {
        if (LoadScript* s = self.get()) {
            if (s->asyncLoad) s->asyncLoad->allowSceneActivation = true;
            s->startLoad = false;
        }
    });
}

void LoadBar::Start() {
    image = GetComponent<platform::Image>();
}

// With a frame of 0.02 s the step is 0.1, so a jump from 0 to 1 takes about ten frames.
void LoadBar::LateUpdate() {
    if (platform::Image* i = image.get())
        i->setFillAmount(platform::math::MoveTowards(i->fillAmount(), LoadScript::loadProgress,
                                                     5.f * platform::Time::unscaledDeltaTime()));
}

// ---- fade -------------------------------------------------------------------------------------------------
void Fade::OnEnable() {
    scr = this;
    image = GetComponent<platform::Image>();
    if (platform::Image* i = image.get()) color = i->color;
    StartFade(true);  // every scene fades in from opaque
}

// A fade starts from its full opposite end, even if another was half way: true begins opaque and
// clears, false begins clear and darkens. Only alpha changes; the colour read in OnEnable stays.
void Fade::StartFade(bool fade) {
    LoadScript::maxOperation += 1;
    fadeTo0 = fade;
    alpha = fade ? 1.f : 0.f;
    color.a = alpha;
    if (platform::Image* i = image.get()) i->color = color;
    animate = true;
}

void Fade::Update() {
    if (!animate) return;
    alpha = platform::math::MoveTowards(
        alpha, fadeTo0 ? 0.f : 1.f,
        platform::Time::unscaledDeltaTime() * Config::AnimationSettings::fadeSceneSpeed);
    color.a = alpha;
    platform::Image* i = image.get();
    if (i) i->color = color;
    // MoveTowards stops on its target instead of passing it, so the exact comparisons hold: from
    // 0.02 with a step of 0.05 it gives 0.
    if (fadeTo0 && alpha == 0.f) {
        animate = false;
        if (i) i->raycastTarget = false;
        LoadScript::maxOperation -= 1;
    } else if (!fadeTo0 && alpha == 1.f) {
        // Run what was queued, in order; actions queued meanwhile wait for the next fade.
        auto actions = std::move(fadeEvent);
        // A moved-from vector has unspecified contents, so it is emptied before the actions can
        // queue more.
        fadeEvent.clear();
        for (auto& a : actions)
            if (a) a();
        animate = false;
        if (i) i->raycastTarget = true;  // the screen stays blocked until the next scene fades in
        LoadScript::maxOperation -= 1;
    }
}

void Fade::OnDestroy() {
    LoadScript::maxOperation -= 1;
    // Another Fade may have taken scr in its OnEnable; that one must stay registered.
    if (scr.get() == this) scr = nullptr;
}

// ---- scene changes ----------------------------------------------------------------------------------------
void SA::LoadScene(int scene, std::function<void()> action) {
    // Resolved now, so the queued lambda carries a real index and not -1.
    if (scene == -1) scene = platform::scenes::activeSceneIndex();
    Fade* f = Fade::scr.get();
    if (!f) {
        platform::log::error("SA: no fade in this scene; changing scene without it");
        if (action)
            action();
        else
            platform::scenes::LoadScene(scene);
        return;
    }
    if (action) {
        f->fadeEvent.clear();
        f->fadeEvent.push_back(std::move(action));
    } else {
        f->fadeEvent.push_back([scene] { platform::scenes::LoadScene(scene); });
    }
    f->StartFade(false);
}

void SA::HoldLoader() {
    LoadScript::maxOperation += 1;
}

void SA::ReleaseLoader() {
    LoadScript::maxOperation -= 1;
}

}  // namespace StandardAssets
