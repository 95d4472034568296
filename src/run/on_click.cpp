#include "run/on_click.h"

#include "frame/flow.h"
#include "platform/canvas.h"
#include "platform/input.h"
#include "platform/resources.h"
#include "run/camera_script.h"
#include "state/sa.h"
#include "state/values.h"

namespace StandardAssets {

BRAVADA_COMPONENT_NAMED(OnClick, "OnClick");

bool OnClick::IsPointerOverUIElement() {
    // Where the press began counts, not only what is under it now: a tap whose click closed a
    // screen (BACK, LATER) has the menu's open track under it by the time scripts look.
    return platform::EventSystem::IsPressOnInterface() ||
           platform::EventSystem::IsPointerOverGameObject(platform::Input::mousePosition());
}

void OnClick::Update() {
    // One run per scene visit: a tap on the track after the level has ended (in the chest room, say)
    // starts nothing. Only from the menu: a screen over it (the shop, whose taps pass through while
    // its roulette turns) is the interface, whatever it lets through.
    const bool onMenu = SA::ScreenShown(CanvasType::Menu);
    if (SA::Hide::isGame || started_ || Values::levelCompleted.has_value() || !onMenu ||
        !platform::Input::GetMouseButtonDown(0) || IsPointerOverUIElement())
        return;
    started_ = true;
    SA::StartGame();
    CameraScript::SetCamera(CameraScript::CameraType::Follow);
}

}  // namespace StandardAssets
