#pragma once
// The skin catalogue: categories of pages of skins as the shop's content lays them out, one lookup
// by skin name, and the rules that say which skins a player owns or may unlock. The map, the
// appearance, the chest room and the shop's side of the game screen ask it; the shop screen
// (ShopScript) is the catalogue with its tabs, colours and roulette.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "meta/skin_button.h"
#include "platform/canvas.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/scene_graph.h"
#include "state/meta_values.h"

class SkinCatalogue : public SkinPicker {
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

    // Where a skin sits in the catalogue; all null for a name it does not hold.
    struct Place {
        Category* category = nullptr;
        Page* page = nullptr;
        Skin* skin = nullptr;
    };

    // The persistent skin maps (the game's state; the save maps them).
    using ShopValues = ::ShopValues;
    static constexpr const char* kSkin = "Skin";  // the category the crowd wears

    // The scene's catalogue, the shop's; null without one.
    static SkinCatalogue* Live() { return dynamic_cast<SkinCatalogue*>(live.get()); }
    std::vector<Category> categorys;

    Place Find(std::string_view skinName);
    Skin* GetSkin(std::string_view skinName) { return Find(skinName).skin; }
    Page* GetPage(std::string_view skinName) { return Find(skinName).page; }
    Category* GetCategory(std::string_view skinName) { return Find(skinName).category; }
    Category* GetCategoryNamed(std::string_view categoryName);
    std::vector<Skin*> GetAllSkinsWithLevel();
    // The level skin still to win (the lowest lvl above the level number, not owned), and the last
    // one reached.
    Skin* GetNextLevelSkin();
    Skin* GetPreNextLevelSkin();

    // The unlock rules.
    static bool HaveSkin(std::string_view skinName);
    // The name a player reads for a skin: its catalogue name in capitals.
    static std::string DisplayName(std::string_view skinName);
    bool HaveSkin(const Skin& s) const { return HaveSkin(s.skinName); }
    static bool CheckSkinLevel(const Skin& s);
    static bool CheckSkinWatch(const Skin& s);
    static bool CheckCondition(const Skin& s);
    static StandardAssets::NullableString SelectedSkin(const Category& c);

    // Every skin and category gets its entry in the persistent maps, and each skin its button in
    // the shop's grid.
    virtual void CheckValues() = 0;
};
