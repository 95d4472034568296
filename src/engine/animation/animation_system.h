#pragma once
// Advances every live, enabled animator once per frame (after Update and the routines).
#include <cstddef>
#include <vector>

#include "engine/world.h"
#include "platform/animation.h"

namespace platform {

class AnimationSystem final {
  public:
    // Every live animator steps by the scaled frame time, then samples its curves.
    void advance();
    void componentLive(Component& c, bool live);
    std::size_t liveCount() const;

  private:
    // Animators that leave while the list is walked leave a hole, closed after the walk.
    std::vector<Animator*> live_;
    bool walking_ = false;
    bool holes_ = false;
};

}  // namespace platform
