#include "run/camera_shake.h"

#include <algorithm>
#include <cmath>

#include "platform/resources.h"
#include "platform/time.h"

using platform::field;
using platform::Vector3;

BRAVADA_COMPONENT(CameraShake, field("seconds", &CameraShake::seconds),
                  field("strength", &CameraShake::strength));

void CameraShake::Awake() {
    claim();
}

void CameraShake::Shake() {
    if (CameraShake* s = scr.get()) s->left_ = std::max(s->seconds, 0.01f);
}

Vector3 CameraShake::path() const {
    return on_ ? path_ : transform()->position();
}

void CameraShake::TakeOff() {
    if (!on_) return;
    on_ = false;
    platform::Transform* t = transform();
    // Someone else placed the camera since: their place stands.
    if (t->position() == shown_) t->setPosition(path_);
}

void CameraShake::FixedUpdate() {
    TakeOff();
}

void CameraShake::LateUpdate() {
    TakeOff();
    if (left_ <= 0.f) return;
    // Real time: a shake ends even while the game clock stands still.
    left_ -= platform::Time::unscaledDeltaTime();
    if (left_ <= 0.f) {
        left_ = 0.f;
        return;
    }
    // A fixed wobble, so the game's random numbers are left alone; it fades to nothing.
    const float t = platform::Time::unscaledTime();
    const float fade = left_ / std::max(seconds, 0.01f);
    const float x = std::sin(t * 97.f) * 0.7f + std::sin(t * 151.f + 1.3f) * 0.3f;
    const float y = std::sin(t * 113.f + 0.6f) * 0.7f + std::sin(t * 173.f + 2.1f) * 0.3f;
    platform::Transform* tr = transform();
    path_ = tr->position();
    shown_ = path_ + (tr->right() * x + tr->up() * y) * (strength * fade);
    tr->setPosition(shown_);
    on_ = true;
}
