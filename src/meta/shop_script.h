#pragma once
// The shop screen: the skin catalogue with its tabs, grid, colours and unlock controls, the
// roulette, and every way a skin becomes owned.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "meta/skin_catalogue.h"
#include "platform/canvas.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/scene_graph.h"

class SkinButton;
class ShowScript;

// What the shop asks of the win panel's side of the game screen (ShopData): where the next level
// skin shows, and the panel's part of a level skin's reward.
class ShopEndPanel : public platform::Behaviour {
  public:
    static inline platform::Ref<ShopEndPanel> live;  // the game scene's
    virtual ShowScript* endPanelShow() = 0;
    virtual void PlayConfetti() = 0;
    virtual void SkinTaken() = 0;
};

class ShopScript : public SkinCatalogue {
  public:
    static inline platform::Ref<ShopScript> scr;

    platform::Ref<ShowScript> show;
    platform::Ref<platform::CanvasGroup> cg;
    Page* currentPage = nullptr;
    platform::Ref<platform::GameObject> shopPanel;
    std::vector<Skin*> dontHave, dontHaveRandom, canHaveRandom, dontHaveWatch;
    platform::Ref<platform::GameObject> unlockMid, haveAllText, watchADText, unlockedText, specialText;
    Skin* nextLevelSkin = nullptr;
    Skin* preNextLevelSkin = nullptr;
    platform::Vector2 sizeNormalBack{0.f}, sizeNormalS{0.f}, sizeSpecialOut{0.f}, sizeSpecialBack{0.f};

    // The 300-coin offer's flight starts here, seen through cam.
    platform::Ref<platform::Transform> trCoin;
    platform::Ref<platform::Camera> cam;
    // The roulette.
    int c = 0;
    Skin* rdSkin = nullptr;
    float rdTime = 0.f;
    bool randomEffect = false;
    std::vector<Skin*> randomSkins;
    Skin* preSkin = nullptr;

    // Scene start; ShopData calls both, the second once every object of the scene exists (the
    // shop screen is hidden at load, so the shop cannot count on its own Start).
    void Init();
    void Begin();
    void OnEnable() override;  // the shop screen is shown
    void Update() override;    // the roulette
    void OnDestroy() override;

    void SetC();
    void CheckValues() override;
    void StartSet();
    void ChangePage(const std::string& selectPage);
    void SetActivPage(Page& p);
    void SetPageColor(Page& p);
    void CheckTabs();
    void CheckDontHave(Page& p);
    void SetCosts(Page& p);
    void SelectSkinButton(const std::string& skinName, bool click) override;
    void ExitShop();
    void RefeshButtons();
    void SetSkinButtonColor(Category& c, Skin& s);
    void SetLevelText(Skin& s);
    void SetWatchText(Skin& s);
    void SetUnlockButtons();

    // The live shop's next level skin is the one this level number earns.
    static bool LevelSkinReached();

    void UnlockSkin(Skin& s, bool direct, const std::string& how);

    // Unlock ways.
    void ClickUnlock(bool ad);
    void Unlock(const std::string& how);
    void StartRandomEffect(Skin& s);
    void CheckNextRandom(float t);
    void SetNextRandom();
    void Watch();
    void Watched();
    void AddMoney();
    void MoneyAdded();  // the 300-coin reward
    void SpecificUnlock(const std::string& s);
    void SpecificUnlocked(const std::string& s);  // the level skin's reward
    void SetEndSkinPanel();

    // A purchase pops the preview and the new skin's button: up and back in kPopSeconds.
    static constexpr float kPopSeconds = 0.4f;
    void Pop(const Skin& s);
    bool popping() const { return popTime_ >= 0.f; }

  private:
    bool begun_ = false;
    float popTime_ = -1.f;
    platform::Ref<platform::Transform> popButton_;
    void highlight(const Skin* on);
    void advancePop(float dt);
};
