#pragma once
// The in-run coin counter on screen; its parent object bounces on every coin.
#include "platform/animation.h"
#include "platform/canvas.h"
#include "platform/scene_graph.h"
#include "state/reachable.h"

class CoinInGame : public Reachable<CoinInGame> {
  public:
    int collectedCoins = 0;
    platform::Ref<platform::Text> txt;
    platform::Ref<platform::Animator> anim;

    void Start() override;
    void CollectCoin();
};
