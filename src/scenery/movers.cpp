/*
 * Small components that move or turn the object they sit on, each working alone on its own
 * transform. Those that keep a handle in tr take it in Start or OnEnable, and their Update relies
 * on it. MoveTo and MoveUp run only while move is set and clamp their progress to 1, so they land
 * exactly on the target.
 */
#include "scenery/movers.h"

#include <algorithm>

#include "platform/render.h"
#include "platform/resources.h"
#include "platform/time.h"

using platform::field;
using platform::Time;
using platform::Vector3;

BRAVADA_COMPONENT(SpaceMove, platform::operation("ResetPosition", &SpaceMove::ResetPosition));
BRAVADA_COMPONENT(MoveTo, field("b", &MoveTo::b), platform::operation("Move", &MoveTo::Move));
BRAVADA_COMPONENT(MoveUp, field("v2start", &MoveUp::v2start), field("v2end", &MoveUp::v2end));
BRAVADA_COMPONENT(LookScript);
BRAVADA_COMPONENT(NewRotation, field("speed", &NewRotation::speed));
BRAVADA_COMPONENT(VFX_Rotation, field("andereRichtung", &VFX_Rotation::andereRichtung));

void SpaceMove::Start() {
    tr = transform();
    start = tr->position();
}

void SpaceMove::Update() {
    t += Time::deltaTime();
    // The reset comes before the step, so the frame that wraps already flies on from start.
    if (t >= period) ResetPosition();
    tr->setPosition(tr->position() + tr->forward() * (flySpeed * Time::deltaTime()));
}

void SpaceMove::ResetPosition() {
    t = 0.f;
    tr->setPosition(start);
}

void MoveTo::Start() {
    tr = transform();
    a = tr->localPosition();
}

void MoveTo::Update() {
    if (!move) return;
    // Grows by the frame time plus 5 percent of itself: with 0.02 s frames, 0.5 becomes 0.5 + 0.02
    // + 0.025 = 0.545.
    t = t + Time::deltaTime() + t / 20.f;
    tr->setLocalPosition(a + (b - a) * std::min(1.f, t));
    if (t >= 1.f) move = false;
}

void MoveTo::Move() {
    move = true;
}

void MoveUp::OnEnable() {
    tr = transform();
    move = true;
    tr->setLocalPosition(v2start);
}

void MoveUp::Update() {
    if (!move) return;
    delta = delta + 1.25f * Time::deltaTime() + 0.125f * delta;
    const Vector3 p = v2start + (v2end - v2start) * std::min(1.f, delta);
    // Only x and y follow the path; z is held at 0 whatever the end points say.
    tr->setLocalPosition(Vector3(p.x, p.y, 0.f));
    if (delta >= 1.f) {
        move = false;
        // Back to zero so the next enabling rises from v2start again.
        delta = 0.f;
    }
}

void LookScript::Start() {
    tr = transform();
}

void LookScript::Update() {
    // Without a main camera the object keeps its last rotation.
    if (const platform::Camera* cam = platform::Camera::main())
        tr->LookAt(cam->transform()->position(), Vector3(0.f, 1.f, 0.f));
}

void NewRotation::Update() {
    transform()->Rotate(Vector3(0.f, speed * Time::deltaTime(), 0.f));
}

void VFX_Rotation::Start() {
    tr = transform();
}

void VFX_Rotation::Update() {
    // Real time, so the effect keeps turning at a time scale of zero.
    const float step = turnSpeed * Time::unscaledDeltaTime();
    // As adding to the Euler angle: y turns about the parent's up (applied last), z about its own back.
    const platform::Quaternion q = tr->localRotation();
    if (andereRichtung)
        tr->setLocalRotation(platform::math::Euler(Vector3(0.f, step, 0.f)) * q);
    else
        tr->setLocalRotation(q * platform::math::Euler(Vector3(0.f, 0.f, -step)));
}
