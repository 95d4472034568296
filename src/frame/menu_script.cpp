/*
 * Switches on the menu and the start prompt, fits the run's tuning to level and screen, and scales
 * canvases. The parts share no state here, and each does its work once from its own Awake, Start
 * or OnEnable call.
 */
#include "frame/menu_script.h"

#include "frame/static_objects.h"
#include "platform/render.h"
#include "state/config.h"
#include "state/sa.h"
#include "state/settings.h"
#include "state/values.h"

using platform::field;

namespace StandardAssets {

BRAVADA_COMPONENT_NAMED(MenuScript, "MenuScript", field("menu", &MenuScript::menu));
BRAVADA_COMPONENT_NAMED(StartCondition, "StartCondition", field("text", &StartCondition::text),
                        field("image", &StartCondition::image));
// Registered as "Settings", unlike the class, because Settings is already the tuning class that
// Awake constructs.
BRAVADA_COMPONENT_NAMED(SettingsObject, "Settings");

void MenuScript::OnEnable() {
    if (Config::DesignSettings::version == Version::game)
        if (platform::GameObject* m = menu.get()) m->SetActive(true);
}

void StartCondition::Start() {
    platform::Text* t = text.get();
    if (t) t->text = Config::GameSettings::startCondition;
    gameObject()->SetActive(true);
    if (platform::Image* i = image.get()) i->setEnabled(true);
    if (t) t->setEnabled(true);
}

// The temporary exists for what its constructor sets: skinID is the level's remainder by 9, so
// level 10 gives 1 and level -1 gives 8.
void SettingsObject::Awake() {
    Settings(Values::currentLevel, platform::Screen::width());
}

// ---- screen scaling ------------------------------------------------------------------------------------
void CanvasSetup::OnEnable() {
    auto* canvas = GetComponent<platform::Canvas>();
    if (canvas && !ownCamera) {
        canvas->renderMode = platform::RenderMode::ScreenSpaceCamera;
        canvas->worldCamera = platform::Camera::main();
    }
    auto* scaler = GetComponent<platform::CanvasScaler>();
    if (!scaler) return;
    scaler->uiScaleMode = platform::ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {720.f, 1280.f};
    scaler->screenMatchMode = platform::ScreenMatchMode::MatchWidthOrHeight;
    platform::Camera* cam = platform::Camera::main();
    // Without a main camera there is no aspect to judge by, and the scaler keeps its present match
    // value.
    if (!cam) return;
    // Phones of 9:16 and taller match the width; wider screens (tablets) match the height.
    const float r = std::floor(cam->aspect() * 10.f) / 10.f;
    // The rounding down lets 9:16 count as a phone: 0.5625 becomes 0.5 and matches the width,
    // while 3:4 becomes 0.7 and matches the height.
    scaler->matchWidthOrHeight = r <= 0.5f ? 0.f : 1.f;
}

}  // namespace StandardAssets
