#pragma once
// The coin reward of a won level.
#include "platform/canvas.h"
#include "platform/scene_graph.h"

// On the win screen: the reward from the coins picked up, the meter's multiplier and the money upgrade.
class EndCoins : public platform::Behaviour {
  public:
    static inline platform::Ref<EndCoins> scr;
    platform::Ref<platform::Text> txtMulti, txtAllCoins;
    int c = 0;

    // The total multiplier and the reward it gives for `collected` coins.
    static float TotalMulti(float meterMulti, int moneyLevel);
    static int Reward(float totalMulti, int collected);

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;
    void Calc();
};
