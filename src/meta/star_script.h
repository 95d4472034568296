#pragma once
// One star of the rate-us prompt: a tap rates the game with this star's value.
#include "platform/canvas.h"
#include "platform/scene_graph.h"

class StarScript : public platform::Behaviour, public platform::IPointerClickHandler {
  public:
    static inline int idNow = 0;                  // stars chosen; 0 after closing without rating
    platform::Ref<platform::GameObject> objStar;  // the filled star
    int id = 0;                                   // the rating this star gives

    void Start() override;
    void OnDestroy() override;
    void OnPointerClick(platform::PointerEventData& e) override;
    void Click();
};
