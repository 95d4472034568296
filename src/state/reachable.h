#pragma once
// A script others reach through its class, as `T::scr`. The script claims it where it comes to
// life (Awake, Start or a set-up call of its own) and lets it go as it is destroyed, unless a later
// one has claimed it since (a scene's copy replacing the last scene's), so `scr` never reaches a
// destroyed script. A script with an OnDestroy of its own calls Reachable<T>::OnDestroy() from it.
#include "platform/scene_graph.h"

template <class T>
class Reachable : public platform::Behaviour {
  public:
    static inline platform::Ref<T> scr;

    void OnDestroy() override {
        if (scr.get() == this) scr = nullptr;
    }

  protected:
    void claim() { scr = static_cast<T*>(this); }
};
