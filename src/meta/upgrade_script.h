#pragma once
// The two permanent upgrades sold on the menu: "KICK" and "MORE MONEY".
#include <vector>

#include "platform/canvas.h"
#include "platform/scene_graph.h"
#include "state/saturate.h"
#include "ui_kit/popups.h"

class UpgradeScript : public platform::Behaviour {
  public:
    enum class UpgradeType { Money = 0, Kick = 1 };

    static inline std::vector<platform::Ref<UpgradeScript>> upgrades;
    static constexpr int maxMoneyLevel = 20;

    UpgradeType type = UpgradeType::Money;
    platform::Ref<platform::Text> txtTitel, txtLevel, txtCosts, txtValue;
    std::vector<platform::Ref<platform::Image>> arrows;
    platform::Ref<platform::Image> imgBack, imgOut;
    platform::Ref<platform::GameObject> objBuy, objMax, objAd;
    platform::Ref<StandardAssets::AnimationPopup> popup;  // pulses while the advert offer is ready
    platform::Color normalArrows, grayArrows, adArrows;
    platform::Color normalValue, grayValue, adValue;
    platform::Color colBackNormal, colBackAD, colBackGrey;
    platform::Color colBackOutNormal, colBackOutAD, colBackOutGrey;
    int costs = 0;
    bool maxMoney = true;  // the upgrade can still be raised
    bool m = false;        // the price is affordable
    bool r = false;        // a rewarded advert was ready at the last check

    // Price at stored level n; it stops at the largest int rather than wrapping.
    static int Price(int n) {
        return StandardAssets::Saturate::Add(StandardAssets::Saturate::Mul(25, n < 0 ? 0 : n), 25);
    }
    // The upgrade can still be raised: Money up to its maximum, Kick up to the largest int.
    static bool CanRaise(UpgradeType t);

    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void Refresh(UpgradeType t);
    void CheckCosts();
    void CheckRewardReady();
    void Buy(UpgradeType t);
    static void Upgrade(UpgradeType t);  // raises, saves and refreshes every widget
    static void RefreshAll();

  private:
    void paint(const platform::Color& back, const platform::Color& out, const platform::Color& arrow,
               const platform::Color& value);
};
