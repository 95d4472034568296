/*
 * Swings an arrow back and forth about z until a tap stops it, and lets others read the angle it
 * stopped at. Init hides the gauge, Start sets the arrow moving, and Update then moves it before
 * looking for the tap, so the angle kept is the one reached in the tap's own frame.
 */
#include "level_end/tap_timing_script.h"

#include "platform/input.h"
#include "platform/math.h"
#include "platform/resources.h"
#include "platform/time.h"

using platform::field;
namespace math = platform::math;

BRAVADA_COMPONENT(TapTimingScript, field("trArrow", &TapTimingScript::trArrow),
                  field("deg", &TapTimingScript::deg), field("bl", &TapTimingScript::bl),
                  field("f", &TapTimingScript::f));

void TapTimingScript::Init() {
    scr = this;
    gameObject()->SetActive(false);
}

void TapTimingScript::Start() {
    move = true;
}

void TapTimingScript::OnDestroy() {
    if (scr.get() == this) scr = nullptr;
}

void TapTimingScript::Update() {
    MoveArrow();
    if (move) InputCheck();
}

float TapTimingScript::GetDeg() const {
    const platform::Transform* a = trArrow.get();
    if (!a) return 0.f;
    // Angles above the half circle become negative: 300 reads as -60.
    float z = a->localEulerAngles().z;
    if (z > 180.f) z -= 360.f;
    if (z <= -180.f) z += 360.f;
    return z;
}

void TapTimingScript::MoveArrow() {
    platform::Transform* a = trArrow.get();
    if (!move || !a) return;
    const platform::Quaternion target = math::Euler(0.f, 0.f, bl ? deg : -deg);
    a->setLocalRotation(math::RotateTowards(a->localRotation(), target, 180.f * platform::Time::deltaTime()));
    if (math::Equal(a->localRotation(), target)) bl = !bl;
}

void TapTimingScript::InputCheck() {
    if (!platform::Input::GetMouseButtonDown(0)) return;
    move = false;
    // With f = 7 a sector is 180 / 7, about 25.7 degrees.
    n = 180.f / static_cast<float>(f);
}

void TapTimingScript::CheckAction() {
    n = 180.f / static_cast<float>(f);
}
