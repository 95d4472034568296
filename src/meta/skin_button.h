#pragma once
// The shop screen's small widgets: a skin's button in the grid, the refusal button that shows only
// after a while, and the advert button that is grey and deaf while no advert is ready.
#include <string>

#include "platform/canvas.h"
#include "platform/scene_graph.h"
#include "state/design_enums.h"

namespace StandardAssets {
class ButtonScript;
}

// What a skin's button asks of the shop it sits in, or else of the scene's shop (the shop screen).
class SkinPicker : public platform::Behaviour {
  public:
    static inline platform::Ref<SkinPicker> live;  // the scene's shop
    // A skin's button was tapped (click) or a skin is chosen in code: selected or previewed.
    virtual void SelectSkinButton(const std::string& skinName, bool click) = 0;
};

class SkinButton : public platform::Behaviour, public platform::IPointerClickHandler {
  public:
    std::string skinName;
    platform::Ref<platform::GameObject> objLvl, objWatch;
    platform::Ref<platform::Text> txtLvl, txtWatch;
    platform::Ref<platform::Image> imgOut, imgBack, imgIconLocked, imgIconUnlocked;
    platform::Color colBackSelected, colOutSelected, colBackLocked, colOutLocked;
    platform::Color colBackUnlockedSelectable, colOutUnlockedSelectable, colBackLockedSelectable,
        colOutLockedSelectable;
    platform::Color colBackLockedSelected, colOutLockedSelected, colIconLocked, colIconLockedSelectable;
    bool clickable = true;  // the shop turns taps off for skins that cannot be chosen or previewed

    void OnPointerClick(platform::PointerEventData& e) override;
};

class NoThanks : public platform::Behaviour {
  public:
    float time = 3.f;
    platform::Ref<platform::GameObject> activ;
    bool b = false;
    float t = 0.f;

    void OnEnable() override;
    void Update() override;
};

// On an advert button: its colour and its taps follow whether a rewarded advert is ready. A styled
// button takes the colour and is rebuilt; a plain face takes the palette's front colour.
class CheckReady : public platform::Behaviour {
  public:
    platform::Ref<StandardAssets::ButtonScript> b;
    StandardAssets::UIColors readyColor = StandardAssets::UIColors::orange;
    platform::Ref<platform::CanvasGroup> cg;
    StandardAssets::UIColors colNow = StandardAssets::UIColors::grey;

    void Start() override;
    void Update() override;

  private:
    bool applied_ = false;  // the first frame applies the look whatever colNow says
    void apply(StandardAssets::UIColors wanted, bool ready);
};
