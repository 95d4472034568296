#include "engine/animation/animation_system.h"

#include <algorithm>

#include "platform/time.h"

namespace platform {

void AnimationSystem::advance() {
    const float dt = Time::deltaTime();
    walking_ = true;
    // Animators that become live during the walk (made by an event handler) start next frame.
    const std::size_t n = live_.size();
    for (std::size_t i = 0; i < n; ++i)
        if (Animator* a = live_[i]) {
            a->advance(dt);
            // Events may have disabled it or swapped its controller: sample only what is still live.
            if (live_[i] && a->bound_ && a->controller == a->bound_) a->sampleCurves();
        }
    walking_ = false;
    if (holes_) {
        live_.erase(std::remove(live_.begin(), live_.end(), nullptr), live_.end());
        for (std::size_t i = 0; i < live_.size(); ++i) live_[i]->slot_ = static_cast<std::uint32_t>(i);
        holes_ = false;
    }
}

void AnimationSystem::componentLive(Component& c, bool live) {
    auto* a = dynamic_cast<Animator*>(&c);
    if (!a) return;
    if (live) {
        if (a->slot_ != UINT32_MAX) return;
        a->slot_ = static_cast<std::uint32_t>(live_.size());
        live_.push_back(a);
        return;
    }
    if (a->slot_ == UINT32_MAX) return;
    const std::uint32_t s = a->slot_;
    a->slot_ = UINT32_MAX;
    if (walking_ || holes_) {
        live_[s] = nullptr;
        holes_ = true;
    } else {
        Animator* last = live_.back();
        live_.pop_back();
        if (s < live_.size()) {
            live_[s] = last;
            last->slot_ = s;
        }
    }
}

std::size_t AnimationSystem::liveCount() const {
    return static_cast<std::size_t>(
        std::count_if(live_.begin(), live_.end(), [](Animator* a) { return a != nullptr; }));
}

}  // namespace platform
