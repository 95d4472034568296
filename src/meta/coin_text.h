#pragma once
// The coin counter the coin flight lands in, and the bar that holds it.
#include "platform/canvas.h"
#include "platform/scene_graph.h"

class CoinText : public platform::Behaviour {
  public:
    static inline platform::Ref<CoinText> scr;
    platform::Ref<platform::Text> txt;
    platform::Ref<platform::Transform> trEnd;  // where flying coins end

    void Start() override;
    void OnDestroy() override;
    // Shows the balance.
    void Refresh();
};

// Keeps the coin counter's bar visible only while coins are part of the game.
class CoinBar : public platform::Behaviour {
  public:
    void OnEnable() override;
};
