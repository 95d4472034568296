/*
 * Places the camera around a target that depends on the active preset. SetCamera copies a preset
 * from the list into the live instance; each fixed step then looks up that preset's target, works
 * out the offset and covers part of the remaining distance and turn. Targets come from the live
 * Crowd or TrackEnd, so while the one needed is missing the camera holds still.
 */
#include "run/camera_script.h"

#include "platform/time.h"
#include "run/crowd.h"
#include "run/track_end.h"
#include "state/sa.h"
#include "state/settings.h"

using platform::field;
using platform::Transform;
using platform::Vector3;
namespace math = platform::math;

BRAVADA_ENUM(CameraScript::CameraValues::CameraType, "None", "Start", "Follow", "Punch", "FollowBoy",
             "Fusion", "FollowBoySlow")
BRAVADA_COMPONENT(CameraScript, field("camScale", &CameraScript::camScale),
                  field("minScale", &CameraScript::minScale),
                  field("cameraValues", &CameraScript::cameraValues));

std::vector<platform::FieldInfo<CameraScript::CameraValues>> CameraScript::CameraValues::bravadaFields() {
    return {field("type", &CameraValues::type), field("pos", &CameraValues::pos),
            field("rot", &CameraValues::rot), field("moveSpeed", &CameraValues::moveSpeed),
            field("rotSpeed", &CameraValues::rotSpeed)};
}

void CameraScript::Awake() {
    claim();
}

void CameraScript::Start() {
    tr = transform();
    // Acts on the live instance, which is why Awake has to claim first.
    SetCamera(CameraType::Start);
}

void CameraScript::SetCamera(CameraType type) {
    CameraScript* c = scr.get();
    if (!c) return;
    for (const CameraValues& v : c->cameraValues)
        if (v.type == type) {
            c->currentValues = v;
            c->hasPreset_ = true;
            return;
        }
}

Transform* CameraScript::TargetFor(CameraType type) const {
    // The run follows the crowd root; the end of the level follows the giant, then the boy's hips.
    if (type == CameraType::Start || type == CameraType::Follow) {
        Crowd* p = Crowd::live.get();
        return p ? p->tr.get() : nullptr;
    }
    TrackEnd* e = TrackEnd::live.get();
    if (!e) return nullptr;
    if (type == CameraType::FollowBoy || type == CameraType::FollowBoySlow) {
        platform::Rigidbody* hips = e->opponentHips();
        return hips ? hips->transform() : nullptr;
    }
    return e->giant();
}

void CameraScript::FixedUpdate() {
    Follow(TargetFor(currentValues.type));
}

float CameraScript::Widening() const {
    if (!camScale) return 1.f;
    Crowd* p = Crowd::live.get();
    // A crowd 9.5 wide with minScale 5.5 is 4 over, giving 4 * 0.15 + 1 = 1.6. The clamp keeps
    // this factor between 1 and 2.5, so a narrow crowd does not pull the camera closer.
    const float a = p ? math::Clamp(p->maxX - p->minX - minScale, 0.f, 10.f) * 0.15f + 1.f : 1.f;
    return a * StandardAssets::SA::CameraScale();
}

void CameraScript::Follow(Transform* target) {
    if (!hasPreset_ || !target || !tr) return;
    const float step = platform::Time::deltaTime();
    const float k = Widening();
    const CameraValues& v = currentValues;
    Vector3 desired = target->position() + k * v.pos;
    // While punching the camera rises with the giant's size, whatever her height.
    if (v.type == CameraType::Punch)
        if (TrackEnd* e = TrackEnd::live.get())
            desired.y = v.pos.y + math::Clamp(static_cast<float>(e->merged()) * 0.5f, 1.f, 6.f) *
                                      (Settings::scaleFactor * 2.f);
    Crowd* p = Crowd::live.get();
    // Follow centres on the crowd's width and keeps its distance from the crowd's front; an empty
    // crowd has no extents, so the camera stays with the root.
    if (v.type == CameraType::Follow && p && !p->stickmans.empty()) {
        // Both axes are replaced, so the preset's x offset has no effect here, while y still comes
        // from the root.
        desired.x = (p->minX + p->maxX) / 2.f;
        desired.z = p->maxZ + k * v.pos.z;
    }
    const Vector3 pos = tr->position();
    // Covers a fraction of the gap: moveSpeed 5 with a 0.02 s step moves a tenth of it. Clamping
    // at 1 stops a large speed or step from overshooting.
    tr->setPosition(pos + (desired - pos) * math::Clamp01(v.moveSpeed * step));
    tr->setRotation(math::Lerp(tr->rotation(), math::Euler(v.rot), math::Clamp01(v.rotSpeed * step)));
}
