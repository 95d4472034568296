/*
 * Answers questions about skins by walking the nested categories, pages and skins, and by looking
 * names up in the persistent maps. Nothing here changes the catalogue or the maps. The lookups
 * hand out pointers into the vectors, so adding or removing entries can leave a held pointer
 * dangling. The next and previous level skins are both worked out afresh from the current level on
 * each call.
 */
#include "meta/skin_catalogue.h"

#include "state/values.h"

using platform::field;
using StandardAssets::Values;

std::vector<platform::FieldInfo<SkinCatalogue::Skin>> SkinCatalogue::Skin::bravadaFields() {
    return {field("skinName", &Skin::skinName), field("lvl", &Skin::lvl), field("watch", &Skin::watch),
            field("condition", &Skin::condition), field("button", &Skin::button)};
}
// nowCosts is not in this list, unlike startCosts and costsAdd, so it has to be set by code.
std::vector<platform::FieldInfo<SkinCatalogue::Page>> SkinCatalogue::Page::bravadaFields() {
    return {field("pageName", &Page::pageName),
            field("startCosts", &Page::startCosts),
            field("costsAdd", &Page::costsAdd),
            field("txtCosts", &Page::txtCosts),
            field("imgOut", &Page::imgOut),
            field("imgBack", &Page::imgBack),
            field("titel", &Page::titel),
            field("colBackSelected", &Page::colBackSelected),
            field("colOutSelected", &Page::colOutSelected),
            field("colTitelSelected", &Page::colTitelSelected),
            field("colBackUnselected", &Page::colBackUnselected),
            field("colOutUnselected", &Page::colOutUnselected),
            field("colTitelUnselected", &Page::colTitelUnselected),
            field("grid", &Page::grid),
            field("unlockButtons", &Page::unlockButtons),
            field("buyButton", &Page::buyButton),
            field("skins", &Page::skins)};
}
std::vector<platform::FieldInfo<SkinCatalogue::Category>> SkinCatalogue::Category::bravadaFields() {
    return {field("categoryName", &Category::categoryName), field("pages", &Category::pages)};
}

SkinCatalogue::Place SkinCatalogue::Find(std::string_view skinName) {
    // The loops go by reference because the result points at the entries themselves. The match is
    // exact, and with duplicate names the first in catalogue order wins.
    for (Category& cat : categorys)
        for (Page& p : cat.pages)
            for (Skin& s : p.skins)
                if (s.skinName == skinName) return {&cat, &p, &s};
    return {};
}

SkinCatalogue::Category* SkinCatalogue::GetCategoryNamed(std::string_view categoryName) {
    for (Category& cat : categorys)
        if (cat.categoryName == categoryName) return &cat;
    return nullptr;
}

std::vector<SkinCatalogue::Skin*> SkinCatalogue::GetAllSkinsWithLevel() {
    std::vector<Skin*> out;
    // The result keeps catalogue order and is not sorted by level, so callers compare lvl
    // themselves.
    for (Category& cat : categorys)
        for (Page& p : cat.pages)
            for (Skin& s : p.skins)
                if (s.lvl != 0) out.push_back(&s);
    return out;
}

SkinCatalogue::Skin* SkinCatalogue::GetNextLevelSkin() {
    // A level skin the player already owns (from a chest, say) is not worth aiming at: the fill and
    // the new-skin panel head for the next one still to win.
    Skin* best = nullptr;
    // At level 4 with unowned skins at 3, 5, 5 and 9, the 3 is passed over and the first 5 wins,
    // since a tie does not replace best. Null means no level skin is left to win.
    for (Skin* s : GetAllSkinsWithLevel())
        if (s->lvl > Values::currentLevel && !HaveSkin(s->skinName) && (!best || s->lvl < best->lvl))
            best = s;
    return best;
}

SkinCatalogue::Skin* SkinCatalogue::GetPreNextLevelSkin() {
    // The last level skin reached, owned or not: the fill counts from there.
    Skin* next = GetNextLevelSkin();
    if (!next) return nullptr;
    Skin* best = nullptr;
    // At level 4 with skins at 2 and 4, the one at 4 is chosen. Its lvl is at most the current
    // level and the next skin's is above it, so the two always differ by at least 1; SkinFill
    // divides by that difference.
    for (Skin* s : GetAllSkinsWithLevel())
        if (s != next && s->lvl <= Values::currentLevel && (!best || s->lvl > best->lvl)) best = s;
    return best;
}

bool SkinCatalogue::HaveSkin(std::string_view skinName) {
    return ShopValues::skins.get(skinName, false);
}
std::string SkinCatalogue::DisplayName(std::string_view skinName) {
    std::string s(skinName);
    // Only the letters a to z change. Digits, signs and the bytes of multi-byte characters stay as
    // they are, whatever the locale.
    for (char& ch : s)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return s;
}

bool SkinCatalogue::CheckSkinLevel(const Skin& s) {
    return Values::currentLevel >= s.lvl;
}
bool SkinCatalogue::CheckSkinWatch(const Skin& s) {
    const std::int32_t* n = ShopValues::watch.find(s.skinName);
    // A skin with no entry in the map fails even when its watch is 0; an entry is needed before
    // the counts are compared.
    return n && *n >= s.watch;
}
bool SkinCatalogue::CheckCondition(const Skin& s) {
    // A skin without the condition passes at once; otherwise the map result is looked up under the
    // skin's own name.
    return !s.condition || MapValue::maps.get(s.skinName, false);
}
StandardAssets::NullableString SkinCatalogue::SelectedSkin(const Category& c) {
    return ShopValues::select.get(c.categoryName);
}
