#pragma once
// The shop: the skin catalogue laid out in the scene, the four persistent skin maps, the shop
// screen's tabs, grid and unlock controls, and every way a skin becomes owned.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/canvas.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/scene_graph.h"
#include "state/meta_values.h"

class SkinButton;
class ShowScript;

class ShopScript : public platform::Behaviour {
  public:
    class Skin {
      public:
        std::string skinName;
        int lvl = 0;             // completed levels at which it is reachable; 0 for none
        int watch = 0;           // rewarded adverts that unlock it; 0 for none
        bool condition = false;  // the reward of an adventure-map level
        platform::Ref<SkinButton> button;
        static std::vector<platform::FieldInfo<Skin>> bravadaFields();
    };

    class Page {
      public:
        std::string pageName;
        int nowCosts = 0;
        int startCosts = 500;
        int costsAdd = 100;
        platform::Ref<platform::Text> txtCosts;
        platform::Ref<platform::Image> imgOut, imgBack;
        platform::Ref<platform::Text> titel;
        platform::Color colBackSelected, colOutSelected, colTitelSelected;
        platform::Color colBackUnselected, colOutUnselected, colTitelUnselected;
        platform::Ref<platform::GameObject> grid, unlockButtons;
        platform::Ref<platform::GameObject>
            buyButton;  // image and canvas group: grey and deaf while unaffordable
        std::vector<Skin> skins;
        static std::vector<platform::FieldInfo<Page>> bravadaFields();
    };

    class Category {
      public:
        std::string categoryName;
        std::vector<Page> pages;
        static std::vector<platform::FieldInfo<Category>> bravadaFields();
    };

    // The persistent skin maps (the game's state; the save maps them).
    using ShopValues = ::ShopValues;

    static inline platform::Ref<ShopScript> scr;

    platform::Ref<ShowScript> show;
    std::vector<Category> categorys;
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
    void CheckValues();
    void StartSet();
    void ChangePage(const std::string& selectPage);
    void SetActivPage(Page& p);
    void SetPageColor(Page& p);
    void CheckTabs();
    void CheckDontHave(Page& p);
    void SetCosts(Page& p);
    void SelectSkinButton(const std::string& skinName, bool click);
    void ExitShop();
    void RefeshButtons();
    void SetSkinButtonColor(Category& c, Skin& s);
    void SetLevelText(Skin& s);
    void SetWatchText(Skin& s);
    void SetUnlockButtons();

    bool HaveSkin(const Skin& s) const { return HaveSkin(s.skinName); }
    static bool HaveSkin(std::string_view skinName);
    // The live shop's next level skin is the one this level number earns.
    static bool LevelSkinReached();
    static bool CheckSkinLevel(const Skin& s);
    static bool CheckSkinWatch(const Skin& s);
    static bool CheckCondition(const Skin& s);
    Skin* GetSkin(std::string_view skinName);
    Page* GetPage(std::string_view skinName);
    Category* GetCategory(std::string_view skinName);
    Category* GetCategoryNamed(std::string_view categoryName);
    static StandardAssets::NullableString SelectedSkin(const Category& c);

    void UnlockSkin(Skin& s, bool direct, const std::string& how);
    std::vector<Skin*> GetAllSkinsWithLevel();
    Skin* GetNextLevelSkin();
    Skin* GetPreNextLevelSkin();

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

    static constexpr const char* kSkin = "Skin";

  private:
    bool begun_ = false;
    void highlight(const Skin* on);
};
