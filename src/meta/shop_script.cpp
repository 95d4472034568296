/*
 * Runs the skin shop: ownership, the worn or previewed skin, page prices, and unlocks by coins,
 * adverts, levels or islands. ShopValues holds the shared state: select is the skin shown per
 * category, preSelect the owned skin to return to after a preview, skins the ownership and watch
 * the advert counts. Init runs first, then Begin once, and OnEnable repeats the refresh on later
 * showings. CheckValues has to come before any redraw, because it binds the buttons and fills
 * missing entries. CheckDontHave fills one set of lists for a single page, so prices, unlock
 * buttons and the random draw depend on the page scanned last.
 */
#include "meta/shop_script.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "frame/flow.h"
#include "meta/coin_flight.h"
#include "meta/coin_text.h"
#include "meta/map_script.h"
#include "meta/skin_builder.h"
#include "meta/skin_button.h"
#include "meta/upgrade_script.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/time.h"
#include "services/ads_script.h"
#include "services/analytics_script.h"
#include "state/sa.h"
#include "state/saturate.h"
#include "state/settings.h"
#include "state/values.h"

using platform::field;
using platform::GameObject;
using StandardAssets::NullableString;
using StandardAssets::Values;

BRAVADA_COMPONENT(
    ShopScript, field("show", &ShopScript::show),
    field<ShopScript, std::vector<ShopScript::Category>>("categorys", &ShopScript::categorys),
    field("cg", &ShopScript::cg), field("shopPanel", &ShopScript::shopPanel),
    field("unlockMid", &ShopScript::unlockMid), field("haveAllText", &ShopScript::haveAllText),
    field("watchADText", &ShopScript::watchADText), field("unlockedText", &ShopScript::unlockedText),
    field("specialText", &ShopScript::specialText), field("sizeNormalBack", &ShopScript::sizeNormalBack),
    field("sizeSpecialOut", &ShopScript::sizeSpecialOut),
    field("sizeSpecialBack", &ShopScript::sizeSpecialBack), field("trCoin", &ShopScript::trCoin),
    field("cam", &ShopScript::cam), platform::operation("ExitShop", &ShopScript::ExitShop),
    platform::operation("ClickUnlock", &ShopScript::ClickUnlock),
    platform::operation("Watch", &ShopScript::Watch), platform::operation("AddMoney", &ShopScript::AddMoney),
    platform::operation("ChangePage", &ShopScript::ChangePage));

namespace {
using ShopValues = ShopScript::ShopValues;

void setShown(const platform::Ref<GameObject>& g, bool on) {
    if (GameObject* o = g.get()) o->SetActive(on);
}
// An unset value matches no name, so a category without a choice marks no skin as selected.
bool is(const NullableString& v, std::string_view name) {
    return v && *v == name;
}
void setSize(const platform::Ref<platform::Image>& img, platform::Vector2 size) {
    if (platform::Image* i = img.get())
        if (platform::RectTransform* rt = i->rectTransform()) rt->sizeDelta = size;
}
// The styled buttons' green and grey.
const platform::Color kGreen(0.3f, 0.8f, 0.35f, 1.f);
const platform::Color kGrey(0.62f, 0.64f, 0.68f, 1.f);
}  // namespace

namespace {
// Each skin's button in its page's grid (the last match in hierarchy order).
void bindButtons(ShopScript::Category& cat) {
    std::vector<SkinButton*> buttons;
    for (ShopScript::Page& p : cat.pages) {
        // Cleared for each page, so a page without a grid does not match its skins against the
        // buttons of the page before.
        buttons.clear();
        if (GameObject* g = p.grid.get()) g->GetComponentsInChildren<SkinButton>(buttons, true);
        for (ShopScript::Skin& s : p.skins)
            for (SkinButton* b : buttons)
                if (b->skinName == s.skinName) s.button = b;
    }
}
}  // namespace

// ---- scene start ------------------------------------------------------------------------------------------
void ShopScript::Init() {
    scr = this;
    live = this;
    // Without an assigned group the parent's is used; the roulette needs it to block taps while it
    // runs.
    if (!cg)
        if (platform::Transform* parent = transform()->parent())
            cg = parent->gameObject()->GetComponent<platform::CanvasGroup>();
    SetC();
    // The size for unselected tabs, one unit larger each way than the selected one: a back of 100
    // by 60 gives 101 by 61.
    sizeNormalS = sizeNormalBack + platform::Vector2(1.f, 1.f);
    for (auto* list : {&dontHave, &dontHaveRandom, &canHaveRandom, &dontHaveWatch, &randomSkins})
        list->reserve(64);
}

void ShopScript::Begin() {
    if (begun_) return;
    // OnEnable does nothing until this is set, so the first full pass happens here and a second
    // call to Begin has no effect.
    begun_ = true;
    CheckValues();
    StartSet();
    SetEndSkinPanel();
}

void ShopScript::OnDestroy() {
    if (scr.get() == this) scr = nullptr;
    if (live.get() == this) live = nullptr;
}

void ShopScript::SetC() {
    // A preview put back below redraws every button: the buttons are found and the maps complete
    // first.
    CheckValues();
    for (Category& cat : categorys) {
        for (Page& p : cat.pages) SetCosts(p);
        const NullableString now = ShopValues::select.get(cat.categoryName);
        if (!now || !HaveSkin(*now)) {
            // A preview or an adventure skin was still on when the last scene ended.
            const NullableString back = ShopValues::preSelect.get(cat.categoryName);
            if (back) SelectSkinButton(*back, false);
            // SelectSkinButton writes select only for an owned skin that some page holds. Outside
            // an island's level the way back is therefore stored here as well, whether or not that
            // call accepted it.
            if (!MapScript::levelActiv && back) ShopValues::select[cat.categoryName] = back;
            ShopValues::preSelect[cat.categoryName] = std::nullopt;
        }
    }
}

// Only missing entries are filled in, so saved progress survives and the pass can be repeated at
// Init, Begin and every later OnEnable.
void ShopScript::CheckValues() {
    for (Category& cat : categorys) {
        if (cat.pages.empty() || cat.pages[0].skins.empty()) continue;
        const std::string& first = cat.pages[0].skins[0].skinName;
        if (!ShopValues::select.contains(cat.categoryName)) {
            ShopValues::select[cat.categoryName] = first;
            ShopValues::preSelect.insert(cat.categoryName, std::nullopt);
        }
        if (!ShopValues::preSelect.contains(cat.categoryName))
            ShopValues::preSelect.insert(cat.categoryName, std::nullopt);
        // Every button is bound before the choice is checked: a repair redraws the buttons.
        bindButtons(cat);
        for (std::size_t j = 0; j < cat.pages.size(); ++j) {
            Page& p = cat.pages[j];
            for (std::size_t k = 0; k < p.skins.size(); ++k) {
                Skin& s = p.skins[k];
                // A new entry is owned only for the first skin of the first page, which gives each
                // category one skin to fall back on.
                if (!ShopValues::skins.contains(s.skinName))
                    ShopValues::skins.insert(s.skinName, j == 0 && k == 0);
                if (!ShopValues::watch.contains(s.skinName)) ShopValues::watch.insert(s.skinName, 0);
            }
        }
        // The choice is confirmed through the bound buttons, not the skin list, so a skin whose
        // button was not found counts as unconfirmed.
        bool confirmed = false;
        for (Page& p : cat.pages)
            for (Skin& s : p.skins)
                if (SkinButton* b = s.button.get();
                    b && is(ShopValues::select.get(cat.categoryName), b->skinName))
                    confirmed = true;
        // No button for the choice: a preview's way back stands in for it, once.
        if (!confirmed && ShopValues::preSelect.get(cat.categoryName)) {
            platform::log::info("ShopValues.select pre sel");
            ShopValues::select[cat.categoryName] = ShopValues::preSelect.get(cat.categoryName);
            confirmed = true;
        }
        if (!confirmed) {
            platform::log::info("ShopValues.select not found 0");
            ShopValues::select[cat.categoryName] = first;
        }
        // A choice the player does not own (a damaged or edited save) is not worn: the first owned
        // skin is. A preview in the shop or an island's lent skin is not a choice, and is left alone.
        const NullableString sel = ShopValues::select.get(cat.categoryName);
        if (sel && !HaveSkin(*sel) && !ShopValues::preSelect.get(cat.categoryName) &&
            !MapScript::levelActiv) {
            const Skin* owned = nullptr;
            // Pages are walked in order and the first owned skin is kept. With A locked and B and
            // C owned, B is worn.
            for (const Page& p : cat.pages)
                for (const Skin& s : p.skins)
                    if (!owned && HaveSkin(s.skinName)) owned = &s;
            const std::string wear = owned ? owned->skinName : first;
            platform::log::warning("SA: the saved " + cat.categoryName + " \"" + *sel +
                                   "\" is not owned; wearing \"" + wear + "\"");
            ShopValues::select[cat.categoryName] = wear;
            if (!owned) ShopValues::skins[wear] = true;  // a save that owns nothing keeps the first skin
        }
    }
}

void ShopScript::OnEnable() {
    if (!begun_) return;  // the scene is still being built: Begin does the first pass
    CheckValues();
    StartSet();
    // StartSet may have left the shared lists describing another page, so they are rebuilt for the
    // open one before SetUnlockButtons reads them.
    if (currentPage) CheckDontHave(*currentPage);
    if (!ShopValues::select.empty())
        if (ShowScript* s = show.get())
            if (const NullableString sel = ShopValues::select.get(kSkin)) s->Refresh(*sel);
    if (!ShopValues::select.empty() && !ShopValues::preSelect.empty()) SetUnlockButtons();
    // Comes after StartSet, whose page change sets the tab backs to their normal sizes; the
    // special sizes would otherwise be overwritten.
    CheckTabs();
}

// ---- pages ------------------------------------------------------------------------------------------------
void ShopScript::StartSet() {
    // Copies: SelectSkinButton may write select while we walk it.
    for (std::size_t e = 0; e < ShopValues::select.size(); ++e) {
        const std::string category = ShopValues::select.entry(e).first;
        const NullableString skin = ShopValues::select.entry(e).second;
        if (!skin) continue;
        SelectSkinButton(*skin, false);
        Category* cat = GetCategoryNamed(category);
        if (!cat) continue;
        for (Page& p : cat->pages) {
            SetCosts(p);
            const bool holds = std::any_of(p.skins.begin(), p.skins.end(),
                                           [&](const Skin& s) { return s.skinName == *skin; });
            if (holds) {
                ChangePage(p.pageName);
                // Ends the whole walk, not just this category, since only one page can be open:
                // the first category whose choice is found on a page decides which.
                return;
            }
        }
    }
}

void ShopScript::ChangePage(const std::string& selectPage) {
    if (GameObject* panel = shopPanel.get()) panel->transform()->SetAsLastSibling();
    for (Category& cat : categorys)
        for (Page& p : cat.pages) {
            if (p.pageName != selectPage) continue;
            if (platform::Image* back = p.imgBack.get())
                if (platform::Transform* tab = back->transform()->parent()) tab->SetAsLastSibling();
            // This points into categorys, as do the Skin pointers in the lists, so categories,
            // pages and skins must not be added or moved while any of them is held.
            currentPage = &p;
            // Has to precede SetUnlockButtons, which reads both the price and the lists that this
            // call fills for the new page.
            SetCosts(p);
            SetUnlockButtons();
            const NullableString sel = ShopValues::select.get(cat.categoryName);
            // With A owned and B previewed, select is B and preSelect is A. Changing the tab puts
            // A back into select and empties preSelect.
            if (!sel || !HaveSkin(*sel)) {  // switching tabs ends a preview
                if (const NullableString back = ShopValues::preSelect.get(cat.categoryName))
                    SelectSkinButton(*back, false);
                ShopValues::preSelect[cat.categoryName] = std::nullopt;
            }
        }
    // A second pass, because every page's look depends on currentPage, which is settled only after
    // the first one.
    for (Category& cat : categorys)
        for (Page& p : cat.pages) {
            SetActivPage(p);
            SetPageColor(p);
        }
}

void ShopScript::SetActivPage(Page& p) {
    setShown(p.grid, &p == currentPage);
}

void ShopScript::SetPageColor(Page& p) {
    const bool on = &p == currentPage;
    if (platform::Image* i = p.imgBack.get()) i->color = on ? p.colBackSelected : p.colBackUnselected;
    if (platform::Image* i = p.imgOut.get()) i->color = on ? p.colOutSelected : p.colOutUnselected;
    if (platform::Text* t = p.titel.get()) t->color = on ? p.colTitelSelected : p.colTitelUnselected;
    setSize(p.imgBack, on ? sizeNormalBack : sizeNormalS);
}

void ShopScript::CheckTabs() {
    // Below level 3, or with the adventure switched off, the tabs keep the layout they have.
    if (!Settings::adventure || Values::currentLevel < 3) return;
    static constexpr float xs[4] = {-240.f, -80.f, 80.f, 240.f};
    for (Category& cat : categorys)
        for (std::size_t j = 0; j < cat.pages.size(); ++j) {
            Page& p = cat.pages[j];
            setSize(p.imgOut, sizeSpecialOut);
            setSize(p.imgBack, sizeSpecialBack);
            platform::Image* back = p.imgBack.get();
            platform::Transform* tab = back ? back->transform()->parent() : nullptr;
            if (!tab) continue;
            tab->gameObject()->SetActive(true);
            // The four places are 160 apart and centred on zero. The index starts again in each
            // category, and a fifth page would keep its own position.
            if (j < 4) {
                if (auto* rt = tab->gameObject()->GetComponent<platform::RectTransform>())
                    rt->setAnchoredPosition({xs[j], 0.f});
                else
                    tab->setLocalPosition({xs[j], 0.f, 0.f});
            }
        }
}

// ---- prices -----------------------------------------------------------------------------------------------
void ShopScript::CheckDontHave(Page& p) {
    // dontHave takes every locked skin of the page. canHaveRandom is the whole random pool, owned
    // or not: no adverts and no condition. dontHaveRandom is its locked part, and dontHaveWatch
    // holds locked advert skins whose level has been reached. A locked skin with a condition and
    // no adverts therefore appears in dontHave alone.
    dontHave.clear();
    dontHaveRandom.clear();
    canHaveRandom.clear();
    dontHaveWatch.clear();
    for (Skin& s : p.skins) {
        if (s.watch == 0 && !s.condition) canHaveRandom.push_back(&s);
        if (HaveSkin(s)) continue;
        dontHave.push_back(&s);
        if (s.watch > 0) {
            if (Values::currentLevel >= s.lvl) dontHaveWatch.push_back(&s);
        } else if (!s.condition) {
            dontHaveRandom.push_back(&s);
        }
    }
}

void ShopScript::SetCosts(Page& p) {
    CheckDontHave(p);
    // The price rises by costsAdd for each pool skin already owned. With startCosts 500, costsAdd
    // 250, six pool skins and four still locked, it is 500 + 250 * 2 = 1000. The locked ones are a
    // subset of the pool, so the difference cannot go below zero.
    p.nowCosts = p.startCosts + p.costsAdd * static_cast<int>(canHaveRandom.size() - dontHaveRandom.size());
    if (platform::Text* t = p.txtCosts.get()) t->text = std::to_string(p.nowCosts);
}

// ---- choosing and previewing ---------------------------------------------------------------------------
void ShopScript::SelectSkinButton(const std::string& name, bool click) {
    // An owned skin is worn at once, or closes the shop when it is tapped while worn. A locked one
    // starts or ends a preview, but only on a real tap: with click false it changes no choice, and
    // the call serves as a redraw.
    for (Category& cat : categorys) {
        for (Page& p : cat.pages) {
            const bool holds = std::any_of(p.skins.begin(), p.skins.end(),
                                           [&](const Skin& s) { return s.skinName == name; });
            if (!holds) continue;
            const NullableString sel = ShopValues::select.get(cat.categoryName);
            if (HaveSkin(name)) {
                if (click && is(sel, name)) {
                    ExitShop();  // tapping the worn skin
                } else {
                    ShopValues::select[cat.categoryName] = name;
                    if (ShowScript* s = show.get()) s->Refresh(name);
                    SetUnlockButtons();
                }
            } else if (click) {
                if (is(sel, name)) {  // tapping the previewed skin again ends the preview
                    const NullableString back = ShopValues::preSelect.get(cat.categoryName);
                    ShopValues::select[cat.categoryName] = back;
                    if (ShowScript* s = show.get(); s && back) s->Refresh(*back);
                    ShopValues::preSelect[cat.categoryName] = std::nullopt;
                } else {
                    // Only an owned skin may become the way back. From worn A, tapping B stores A
                    // and shows B; tapping C next leaves A stored, because B is locked. Tapping C
                    // again returns to A.
                    if (sel && HaveSkin(*sel)) ShopValues::preSelect[cat.categoryName] = sel;
                    ShopValues::select[cat.categoryName] = name;
                    if (ShowScript* s = show.get()) s->Refresh(name);
                }
                SetUnlockButtons();
            }
        }
        // The buttons are redrawn in every category, also where the name was not found, so the
        // previously chosen button loses its selected look too.
        for (Page& p : cat.pages)
            for (Skin& s : p.skins) {
                SetSkinButtonColor(cat, s);
                SetLevelText(s);
                SetWatchText(s);
            }
    }
}

void ShopScript::ExitShop() {
    for (Category& cat : categorys) {
        const NullableString sel = ShopValues::select.get(cat.categoryName);
        // A choice that no page holds is left as it is; only a known but locked skin is swapped
        // for the way back.
        if (sel && GetSkin(*sel)) {
            platform::log::info("ShopValues.preSelect[c.categoryName] = NULL");
            if (!HaveSkin(*sel))
                ShopValues::select[cat.categoryName] = ShopValues::preSelect.get(cat.categoryName);
        }
        // Cleared only after the way back has been used above, otherwise ending a preview here
        // would leave the category without a choice.
        ShopValues::preSelect[cat.categoryName] = std::nullopt;
    }
    // Coins may have been spent or gained in the shop, so the upgrades check their prices again.
    for (auto& u : UpgradeScript::upgrades)
        if (UpgradeScript* up = u.get()) up->CheckCosts();
    StandardAssets::SA::OpenScreen(StandardAssets::CanvasType::Menu);
    // The choices are settled by now, so neither the skin refresh nor the save below picks up a
    // preview that has its way back.
    SkinValues::ChangeSkin_();
    SkinBuilder::RefreshAll(std::nullopt);
    RefeshButtons();
    StandardAssets::SA::Hide::Save();
}

// ---- skin buttons -----------------------------------------------------------------------------------------
void ShopScript::RefeshButtons() {
    for (Category& cat : categorys)
        for (Page& p : cat.pages)
            for (Skin& s : p.skins) {
                SetSkinButtonColor(cat, s);
                SetLevelText(s);
                SetWatchText(s);
            }
}

void ShopScript::SetSkinButtonColor(Category& cat, Skin& s) {
    SkinButton* b = s.button.get();
    if (!b) {
        platform::log::warning(s.skinName + " wurde nicht gefunden");
        return;
    }
    const bool L = CheckSkinLevel(s), W = CheckSkinWatch(s), C = CheckCondition(s), O = HaveSkin(s);
    const bool S = is(ShopValues::select.get(cat.categoryName), s.skinName);
    // The level badge stays until both the condition and the level hold, and the advert badge
    // needs both of them as well, so the two are not shown together.
    setShown(b->objLvl, !(C && L));
    setShown(b->objWatch, L && C && !W);
    // A locked skin of the random pool can be tapped too: it is previewed, so the player sees what
    // the roulette may bring.
    const bool pool = s.watch == 0 && !s.condition;
    b->clickable = O || pool || (!s.condition && !W && (s.lvl == 0 || L)) || (s.condition && C);
    // This test and the next are exact opposites, so one of the two icons is enabled and the other
    // is not.
    if (platform::Image* i = b->imgIconUnlocked.get()) i->setEnabled(O || (L && !W));
    if (platform::Image* i = b->imgIconLocked.get()) i->setEnabled(!O && (!L || W));
    platform::Image* out = b->imgOut.get();
    platform::Image* back = b->imgBack.get();
    platform::Image* icon = b->imgIconUnlocked.get();
    auto paint = [&](const platform::Color& o, const platform::Color& k) {
        if (out) out->color = o;
        if (back) back->color = k;
    };
    // The order of the branches matters: a locked skin being previewed is caught before the
    // general locked case, or it would be painted like any other locked skin. The preview branch
    // leaves the icon's colour alone.
    if (O && S) {
        paint(b->colOutSelected, b->colBackSelected);
        if (icon) icon->color = platform::Color::white();
    } else if (O) {
        paint(b->colOutUnlockedSelectable, b->colBackUnlockedSelectable);
        if (icon) icon->color = platform::Color::white();
    } else if (S) {
        paint(b->colOutLockedSelected, b->colBackLockedSelected);
    } else if (W || !L || !C) {
        paint(b->colOutLocked, b->colBackLocked);
        if (icon) icon->color = b->colIconLocked;
    } else {
        paint(b->colOutLockedSelectable, b->colBackLockedSelectable);
        if (icon) icon->color = b->colIconLockedSelectable;
    }
}

void ShopScript::SetLevelText(Skin& s) {
    SkinButton* b = s.button.get();
    if (!b) return;
    // A skin with a condition hides its number behind question marks; one that opens at level 12
    // reads "LEVEL 12".
    if (platform::Text* t = b->txtLvl.get()) t->text = s.condition ? "???" : "LEVEL " + std::to_string(s.lvl);
}

void ShopScript::SetWatchText(Skin& s) {
    SkinButton* b = s.button.get();
    if (!b) return;
    // Looked up with find, so a missing count is reported and not silently created. One advert of
    // three reads "1/3".
    const std::int32_t* n = ShopValues::watch.find(s.skinName);
    if (!n) {
        platform::log::warning(s.skinName + " wurde nicht gefunden");
        return;
    }
    if (platform::Text* t = b->txtWatch.get()) t->text = std::to_string(*n) + "/" + std::to_string(s.watch);
}

void ShopScript::SetUnlockButtons() {
    // Relies on the lists of the last scanned page, so SetCosts or CheckDontHave has to have run
    // for currentPage beforehand.
    for (Category& cat : categorys) {
        const NullableString sel = ShopValues::select.get(cat.categoryName);
        Skin* s = sel ? GetSkin(*sel) : nullptr;
        const int watched = s ? ShopValues::watch.get(s->skinName, 0) : 0;
        // A skin without adverts compares 0 with 0 and is not in progress; one that needs three is
        // in progress at counts 0 to 2.
        const bool inProgress = s && watched < s->watch;  // the chosen skin is an ad skin still in progress
        for (Page& p : cat.pages) {
            const bool current = &p == currentPage;
            // The random unlock is offered only on the open page, while its pool has a locked skin
            // and no chosen advert skin is waiting for more adverts.
            const bool A = current && !dontHaveRandom.empty() && !inProgress;
            setShown(p.unlockButtons, A);
            if (current) {
                const bool N = !dontHave.empty(), V = !dontHaveWatch.empty(), P = inProgress;
                const bool In =
                    s && std::any_of(p.skins.begin(), p.skins.end(), [&](const Skin& k) { return &k == s; });
                const bool U = static_cast<bool>(p.unlockButtons);
                setShown(unlockMid, P);
                setShown(haveAllText, !N);
                // This text needs the chosen skin to be on this page and the next one needs it not
                // to be, so the two cannot appear together.
                setShown(unlockedText, N && V && s && HaveSkin(*s) && In && (!U || !A));
                setShown(watchADText, N && V && !P && !A && !In && (U || p.pageName != "Special"));
                setShown(specialText, N && p.pageName == "Special");
            }
            if (GameObject* buy = p.buyButton.get()) {
                // Coins below the price: grey and deaf to taps, so a purchase never overdraws.
                const bool afford = Values::coins >= p.nowCosts;
                if (auto* img = buy->GetComponent<platform::Image>()) img->color = afford ? kGreen : kGrey;
                auto* group = buy->GetComponent<platform::CanvasGroup>();
                // The group is added on the first pass if the button has none, and later passes
                // find and reuse it.
                if (!group) group = buy->AddComponent<platform::CanvasGroup>();
                group->blocksRaycasts = afford;
                group->interactable = afford;
            }
        }
    }
}

// ---- queries ----------------------------------------------------------------------------------------------
bool ShopScript::LevelSkinReached() {
    const ShopScript* shop = scr.get();
    const Skin* next = shop ? shop->nextLevelSkin : nullptr;
    // Compares for equality, so a skin due at level 10 counts on level 10 and not on 9 or 11.
    // Without a shop or a next skin the answer is false.
    return next && next->lvl == StandardAssets::Values::currentLevel;
}

// ---- unlocking --------------------------------------------------------------------------------------------
void ShopScript::UnlockSkin(Skin& s, bool direct, const std::string& how) {
    Category* cat = GetCategory(s.skinName);
    Page* page = GetPage(s.skinName);
    // Category and page serve the report here; when either is not found an empty name is sent and
    // the unlock still goes through.
    AnalyticsScript::skin_unlock(cat ? cat->categoryName : std::string(),
                                 page ? page->pageName : std::string(), s.skinName, how);
    // Ownership is recorded before the redraw below, because SelectSkinButton puts on only a skin
    // it finds owned.
    ShopValues::skins[s.skinName] = true;
    // One above the requirement, so a skin that needs three adverts stores 4 and no longer reads
    // as in progress, however it was won.
    ShopValues::watch[s.skinName] = s.watch + 1;
    // The roulette passes false: the skin is owned and saved at once, but prices, selection and
    // the pop wait for the roulette's own steps.
    if (direct) {
        if (currentPage) SetCosts(*currentPage);
        SelectSkinButton(s.skinName, false);
        SetUnlockButtons();
        if (cat) SetSkinButtonColor(*cat, s);
        Pop(s);
    }
    StandardAssets::SA::Hide::Save();
}

// ---- the random unlock and its roulette -------------------------------------------------------------------
void ShopScript::ClickUnlock(bool ad) {
    if (!currentPage) return;
    if (ad) {
        // The reward arrives later, so the callback looks the shop up again instead of holding
        // this one, which may have gone with its scene.
        AdsScript::ShowReward("skinunlock_random", [] {
            if (ShopScript* s = scr.get()) s->Unlock("random_ads");
        });
        return;
    }
    // The buy button takes taps only while the coins suffice; a call from anywhere else that cannot
    // pay, or finds nothing left to win, changes nothing.
    SetCosts(*currentPage);
    // Read after SetCosts, which brings both the price and dontHaveRandom in line with the open
    // page, so the checks below judge current values.
    const int price = currentPage->nowCosts;
    // A running roulette also refuses the purchase, so a second payment cannot replace the prize
    // being shown.
    if (Values::coins < price || dontHaveRandom.empty() || randomEffect) return;
    Values::coins -= price;
    if (CoinText* t = CoinText::scr.get()) t->Refresh();
    Unlock("random_" + std::to_string(price));
}

void ShopScript::Unlock(const std::string& how) {
    if (!currentPage) return;
    // Rebuilt because an advert may have run since the tap, and ownership or the open page can
    // have changed meanwhile.
    CheckDontHave(*currentPage);
    if (dontHaveRandom.empty()) return;  // a full page has nothing to win
    // The reference is to the skin inside its page, not to the list slot, so it outlives the
    // rebuild of the list below. The index relies on Range leaving out its upper bound.
    Skin& prize = *dontHaveRandom[static_cast<std::size_t>(
        platform::Random::Range(0, static_cast<int>(dontHaveRandom.size())))];
    UnlockSkin(prize, false, how);
    // Must come before SetCosts: dontHaveRandom still contains the prize here, and the roulette
    // copies that list. Afterwards the winner would be missing from the skins it flashes through.
    StartRandomEffect(prize);
    SetCosts(*currentPage);
    SetUnlockButtons();
}

void ShopScript::StartRandomEffect(Skin& s) {
    // Counts down once per step. Fifteen steps give fourteen flashes, at 14 down to 1, and the
    // step that reaches 0 settles on the prize.
    c = 15;
    rdSkin = &s;
    randomEffect = true;
    rdTime = 0.f;
    // Taps stay blocked until SetNextRandom finishes, so no other skin or page can be chosen in
    // between.
    if (platform::CanvasGroup* g = cg.get()) g->blocksRaycasts = false;
    randomSkins.assign(dontHaveRandom.begin(), dontHaveRandom.end());
}

void ShopScript::Update() {
    // The pause grows as the count falls: 1/15 is raised to 0.1 at the start, 5 gives 0.2, 2 gives
    // 0.5 and 1 is held down to 0.75. Zero is handled apart to avoid dividing by it.
    const float t = c == 0 ? 0.75f : std::clamp(1.f / static_cast<float>(c), 0.1f, 0.75f);
    CheckNextRandom(t);
    // Runs on unscaled time, unlike the roulette, so the pop also finishes while the time scale is
    // 0.
    advancePop(platform::Time::unscaledDeltaTime());
}

void ShopScript::Pop(const Skin& s) {
    // Only a shop on screen pops; an unlock from elsewhere (the chest room) shows its own display.
    if (!gameObject()->activeInHierarchy()) return;
    // A pop may still be running on another button; its scale is reset first, or that button would
    // stay enlarged.
    if (popButton_) popButton_->setLocalScale(platform::Vector3(1.f));
    SkinButton* b = s.button.get();
    popButton_ = b ? b->transform() : nullptr;
    // Zero starts the pop and a negative value means idle. The call with no elapsed time puts the
    // scale at its starting value straight away.
    popTime_ = 0.f;
    advancePop(0.f);
}

void ShopScript::advancePop(float dt) {
    if (popTime_ < 0.f) return;
    popTime_ += dt;
    const bool done = popTime_ >= kPopSeconds;
    // Half a sine wave: the scale goes from 1 to 1.3 at the midpoint and back. The last step uses
    // exactly 1, so an overshooting frame leaves no odd size behind.
    const float k = done ? 1.f : 1.f + 0.3f * std::sin(3.14159265f * popTime_ / kPopSeconds);
    if (ShowScript* s = show.get()) s->transform()->setLocalScale(platform::Vector3(k, k, 1.f));
    if (platform::Transform* t = popButton_.get()) t->setLocalScale(platform::Vector3(k, k, 1.f));
    if (done) {
        popTime_ = -1.f;
        popButton_ = nullptr;
    }
}

void ShopScript::CheckNextRandom(float t) {
    if (!randomEffect) return;
    rdTime += platform::Time::deltaTime();
    if (rdTime < t) return;
    StandardAssets::SA::PlayHaptic(platform::HapticTypes::LightImpact);
    // Lowered before the step is taken, so SetNextRandom sees 0 on the last one and ends the
    // roulette.
    --c;
    SetNextRandom();
    rdTime = 0.f;
}

void ShopScript::highlight(const Skin* on) {
    // Only the outlines of the skins copied at the start are touched; the backs and icons keep
    // their colours.
    for (Skin* s : randomSkins)
        if (SkinButton* b = s->button.get())
            if (platform::Image* out = b->imgOut.get())
                out->color = s == on ? b->colOutSelected : b->colOutLocked;
}

void ShopScript::SetNextRandom() {
    // With a single skin left the roulette ends on its first step, as the loop below could never
    // find one that differs from preSkin.
    if (c != 0 && randomSkins.size() > 1) {
        Skin* drawn = nullptr;
        // Draws again until the skin differs from the last one flashed, so each step visibly moves
        // the highlight.
        do {
            drawn = randomSkins[static_cast<std::size_t>(
                platform::Random::Range(0, static_cast<int>(randomSkins.size())))];
        } while (drawn == preSkin);
        preSkin = drawn;
        highlight(drawn);
        return;
    }
    randomEffect = false;
    if (currentPage) SetCosts(*currentPage);
    // The prize has been owned since Unlock but is put on only now. If the game closes during the
    // roulette, the skin is kept without being worn.
    if (rdSkin) SelectSkinButton(rdSkin->skinName, false);
    // Follows SelectSkinButton, whose redraw repaints every outline and would wipe the highlight.
    highlight(rdSkin);
    if (platform::CanvasGroup* g = cg.get()) g->blocksRaycasts = true;
    StandardAssets::SA::PlayHaptic(platform::HapticTypes::Success);
    if (rdSkin) Pop(*rdSkin);
}

// ---- ad skins and coins ----------------------------------------------------------------------------------
void ShopScript::Watch() {
    AdsScript::ShowReward("skin_watch", [] {
        if (ShopScript* s = scr.get()) s->Watched();
    });
}

void ShopScript::Watched() {
    for (Category& cat : categorys) {
        const NullableString sel = ShopValues::select.get(cat.categoryName);
        Skin* s = sel ? GetSkin(*sel) : nullptr;
        if (!s || HaveSkin(*s)) continue;  // only a previewed, still locked ad skin counts adverts
        // The count includes the advert just seen. For a skin that needs three, the first two only
        // redraw the button with "1/3" and "2/3", and the third unlocks it.
        const std::int32_t n = ++ShopValues::watch[s->skinName];
        if (n < s->watch)
            SelectSkinButton(s->skinName, false);
        else
            UnlockSkin(*s, true, "watch_ads");
    }
    StandardAssets::SA::Hide::Save();
}

void ShopScript::AddMoney() {
    AdsScript::ShowReward("plus_300_money", [] {
        if (ShopScript* s = scr.get()) s->MoneyAdded();
    });
}

void ShopScript::MoneyAdded() {
    bool flying = false;
    if (CoinSpawner* spawner = CoinSpawner::scr.get()) {
        platform::Vector3 from(0.f);
        if (platform::Transform* t = trCoin.get()) {
            // Falls back to the main camera when none is assigned; without any camera the position
            // is passed on unconverted.
            platform::Camera* view = cam ? cam.get() : platform::Camera::main();
            from = view ? view->WorldToScreenPoint(t->position()) : t->position();
        }
        flying = spawner->MoveAll(from, 300);
    }
    Values::coins = StandardAssets::Saturate::Add(Values::coins, 300);
    // The counter counts up as the coins land; only without a flight does it jump.
    if (!flying)
        if (CoinText* t = CoinText::scr.get()) t->Refresh();
    // The added coins may now cover the price, so the buy button has to be judged again.
    SetUnlockButtons();
    StandardAssets::SA::Hide::Save();
}

// ---- level skin and adventure reward ---------------------------------------------------------------------
void ShopScript::SetEndSkinPanel() {
    ShopEndPanel* data = ShopEndPanel::live.get();
    ShowScript* panel = data ? data->endPanelShow() : nullptr;
    // An island's panel shows the island's own skin, and the level skins are not looked up, so
    // nothing here makes a level skin due during an island.
    if (MapScript::levelActiv) {
        if (panel)
            if (const std::string* name = MapScript::AdventureSkin()) panel->Refresh(*name);
        return;
    }
    nextLevelSkin = GetNextLevelSkin();
    preNextLevelSkin = GetPreNextLevelSkin();
    if (nextLevelSkin && panel) panel->Refresh(nextLevelSkin->skinName);
}

void ShopScript::SpecificUnlock(const std::string& s) {
    if (MapScript::levelActiv) {
        const std::string* name = MapScript::AdventureSkin();
        if (!name) return;  // no map: nothing to reward
        // Copied because the pointer leads into currentMap, and the calls below must not depend on
        // the island staying selected.
        const std::string skin = *name;
        // Progress is stored under the island's skin name, and is marked before the skin is looked
        // up, so an island counts as won even if no page holds its skin.
        MapScript::MapValue::maps[skin] = true;
        // The scene stays an island's until it goes (the game flow ends it there): its win panel
        // offers no claim, no fill and no chest room.
        StandardAssets::SA::EndOption(1.5f);
        if (Skin* k = GetSkin(skin)) UnlockSkin(*k, true, s);
        if (ShopEndPanel* d = ShopEndPanel::live.get()) d->PlayConfetti();
        return;
    }
    if (!nextLevelSkin) return;
    // The name is captured by value, since the callback runs after this call and its argument are
    // gone.
    AdsScript::ShowReward("skinunlock_specific", [s] {
        if (ShopScript* shop = scr.get()) shop->SpecificUnlocked(s);
    });
}

void ShopScript::SpecificUnlocked(const std::string& s) {
    // Checked again because the callback uses whichever shop is live by then, and that one may
    // have no level skin due.
    if (!nextLevelSkin) return;
    // nextLevelSkin is not moved on here, so LevelSkinReached still answers for the skin just
    // taken while this level's end panel is up.
    UnlockSkin(*nextLevelSkin, true, s);
    if (ShopEndPanel* d = ShopEndPanel::live.get()) d->SkinTaken();
}
