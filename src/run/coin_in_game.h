#pragma once
// The in-run coin counter on screen; its parent object bounces on every coin.
#include "platform/animation.h"
#include "platform/canvas.h"
#include "platform/scene_graph.h"

class CoinInGame : public platform::Behaviour {
  public:
    static inline platform::Ref<CoinInGame> scr;
    int collectedCoins = 0;
    platform::Ref<platform::Text> txt;
    platform::Ref<platform::Animator> anim;

    void Start() override;
    void OnDestroy() override;
    void CollectCoin();
};
