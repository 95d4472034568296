#pragma once
// The shop's side of the game screen: starts the shop with the scene, owns the new-skin panel, the
// click blocker of the ad layer and the coin flight's origin, and the triple-coins offer.
#include <string>

#include "meta/shop_script.h"
#include "platform/render.h"
#include "platform/scene_graph.h"
#include "platform/time.h"

class ShowScript;

class ShopData : public ShopEndPanel {
  public:
    static inline platform::Ref<ShopData> scr;
    platform::Ref<ShopScript> shop;
    platform::Ref<ShowScript> showEndPanel;
    platform::Ref<platform::GameObject> buttonGetIt, buttonLoseIt, buttonOk;
    platform::Ref<platform::ParticleSystem> confetti;
    platform::Ref<platform::GameObject> unlockNew, unlockedNew;
    platform::Ref<platform::GameObject> menuShopButton, menuMapButton;
    platform::Ref<platform::GameObject> clickBlock;
    platform::Ref<platform::Transform> trCoin;
    platform::Ref<platform::GameObject> claim, claimNoThanks;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void SpecificUnlock(const std::string& s);
    void SpecificUnlock(const std::string& s, float t);
    void Claim();
    void Claimed();             // the triple-coins reward
    void SkinTaken() override;  // the level skin's reward on the panel
    void PlayConfetti() override;
    ShowScript* endPanelShow() override;

  private:
    platform::Routine UnlockAfter(float t);
};

// On the triple-coins offer (claim = true) and on its counterpart (claim = false): which of the two
// the end of this level shows.
class CheckClaim : public platform::Behaviour {
  public:
    bool claim = true;
    // Decided as the panel shows, not at the next frame's start: the wrong offer would flash for a
    // frame first.
    void OnEnable() override;
    // True when the offer itself is due: an ordinary level that awards no level skin.
    static bool ClaimDue();
};
