/*
 * Keeps the root objects of the game scene's screens in one registry and changes screens by
 * switching those roots on and off. CanvasChecker::Awake sorts its listed objects into a slot per
 * screen by the type on their CanvasSetup. Each Open method of StaticObjects hands a fixed on/off
 * row to apply, which writes it to the slots. SA::OpenScreen and SA::ScreenShown reach the same
 * state through the two static `scr` references, so a switch works only after the registry's
 * Awake. GameSceneInit::Start opens the menu and then runs the rate-us check.
 */
#include "frame/static_objects.h"

#include "meta/rate_us_script.h"
#include "platform/canvas.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "state/sa.h"

using platform::field;
using platform::GameObject;
using platform::Ref;

namespace StandardAssets {

BRAVADA_COMPONENT_NAMED(CanvasSetup, "CanvasSetup", field("ownCamera", &CanvasSetup::ownCamera),
                        field("canvasType", &CanvasSetup::canvasType));
BRAVADA_COMPONENT_NAMED(CanvasChecker, "CanvasChecker", field("canvases", &CanvasChecker::canvases),
                        field("hud", &CanvasChecker::hud));
BRAVADA_COMPONENT_NAMED(StaticObjects, "StaticObjects",
                        platform::operation("OpenMenu", &StaticObjects::OpenMenu),
                        platform::operation("OpenGame", &StaticObjects::OpenGame),
                        platform::operation("OpenSettings", &StaticObjects::OpenSettings),
                        platform::operation("OpenShop", &StaticObjects::OpenShop),
                        platform::operation("OpenMap", &StaticObjects::OpenMap),
                        platform::operation("OpenRate", &StaticObjects::OpenRate),
                        platform::operation("OpenGift", &StaticObjects::OpenGift),
                        platform::operation("OpenDebug", &StaticObjects::OpenDebug));
BRAVADA_COMPONENT_NAMED(GameSceneInit, "GameSceneInit");

// ---- registry -----------------------------------------------------------------------------------------
void CanvasChecker::Awake() {
    // The registry that woke last is the one apply and ScreenShown read.
    scr = this;
    // Only the listed objects themselves are checked here; their children are not searched. Empty
    // entries are skipped.
    for (auto& c : canvases)
        if (GameObject* g = c.get()) Check(g);
}

// The reference is cleared only while it still points here. If a newer registry has already taken
// it over, destroying the old one must not wipe it.
void CanvasChecker::OnDestroy() {
    if (scr.get() == this) scr = nullptr;
}

// Files one object under the slot of its screen type. An object without a CanvasSetup is ignored,
// and of two objects with the same type the one checked later keeps the slot.
void CanvasChecker::Check(GameObject* obj) {
    auto* setup = obj->GetComponent<CanvasSetup>();
    if (!setup) return;
    switch (setup->canvasType) {
        case CanvasType::Menu:
            menu = obj;
            break;
        case CanvasType::Settings:
            settings = obj;
            break;
        case CanvasType::Game:
            game = obj;
            break;
        case CanvasType::Level:
            level = obj;
            break;
        case CanvasType::Coins:
            coins = obj;
            break;
        case CanvasType::Shop:
            shop = obj;
            break;
        case CanvasType::Map:
            map = obj;
            break;
        case CanvasType::Rate:
            rate = obj;
            break;
        case CanvasType::Debug:
            debug = obj;
            break;
        case CanvasType::Gift:
            gift = obj;
            break;
        // A setup left at its default type is not filed anywhere.
        case CanvasType::None:
            break;
    }
}

void CanvasChecker::GetChildren(platform::Transform* parent) {
    // The loop walks a copy of the child list, so a change to the hierarchy on the way cannot
    // invalidate it. Because a child is checked after its own subtree, it wins the slot over a
    // descendant of the same type.
    for (platform::Transform* child : std::vector(parent->children())) {
        GetChildren(child);
        Check(child->gameObject());
    }
}

// ---- the switch -----------------------------------------------------------------------------------------
void StaticObjects::Awake() {
    scr = this;
}
void StaticObjects::OnDestroy() {
    if (scr.get() == this) scr = nullptr;
}

namespace {
// on/off per screen: game, menu, settings, level, coins, shop, map, rate, gift.
struct Switch {
    // The Open methods fill this by position, and since every column is a bool, a swapped pair
    // would compile without a word. Keep the order here and in all the rows the same.
    bool game, menu, settings, level, coins, shop, map, rate, gift;
};

// Without a registry this logs and changes nothing. With one, a missing screen is only reported
// and the remaining screens are still switched, so one gap does not leave the old screen up.
void apply(const Switch& s, const char* operation, bool tolerateMissingShopAndMap) {
    CanvasChecker* c = CanvasChecker::scr.get();
    if (!c) {
        platform::log::error(std::string("SA: ") + operation +
                             " needs the screen registry of the game scene");
        return;
    }
    // `optional` silences the message and nothing more: a screen that is present is switched
    // either way.
    auto set = [&](Ref<GameObject>& slot, bool on, const char* name, bool optional) {
        if (GameObject* g = slot.get()) {
            g->SetActive(on);
        } else if (!optional) {
            platform::log::error(std::string("SA: ") + operation + ": the " + name + " screen is missing");
        }
    };
    set(c->game, s.game, "game", false);
    set(c->menu, s.menu, "menu", false);
    set(c->settings, s.settings, "settings", false);
    set(c->level, s.level, "level", false);
    set(c->coins, s.coins, "coins", false);
    set(c->shop, s.shop, "shop", tolerateMissingShopAndMap);
    set(c->map, s.map, "map", tolerateMissingShopAndMap);
    set(c->rate, s.rate, "rate", false);
    set(c->gift, s.gift, "gift", false);
    // Their canvas only stops drawing: the hint keeps its fade and the counter its count.
    for (const Ref<GameObject>& h : c->hud)
        if (GameObject* g = h.get())
            if (auto* canvas = g->GetComponent<platform::Canvas>()) canvas->setEnabled(s.level);
}
}  // namespace

// Menu, level and coins are on. As level is on, the HUD canvases draw too.
void StaticObjects::OpenMenu() {
    apply({false, true, false, true, true, false, false, false, false}, "OpenMenu", false);
}
// Game and level are on. This is the one switch that accepts a scene without shop and map screens,
// so starting a run there logs no error for them.
void StaticObjects::OpenGame() {
    apply({true, false, false, true, false, false, false, false, false}, "OpenGame", true);
}
// With the level column off, the HUD canvases stop drawing as well, here and in every row below.
void StaticObjects::OpenSettings() {
    apply({false, false, true, false, false, false, false, false, false}, "OpenSettings", false);
}
// Coins stays on beside the shop.
void StaticObjects::OpenShop() {
    apply({false, false, false, false, true, true, false, false, false}, "OpenShop", false);
}
void StaticObjects::OpenMap() {
    apply({false, false, false, false, false, false, true, false, false}, "OpenMap", false);
}
void StaticObjects::OpenRate() {
    apply({false, false, false, false, false, false, false, true, false}, "OpenRate", false);
}
void StaticObjects::OpenGift() {
    apply({false, false, false, false, false, false, false, false, true}, "OpenGift", false);
}
void StaticObjects::OpenDebug() {
    apply({false, false, false, false, false, false, false, false, false}, "OpenDebug", false);
}

// Without a StaticObjects instance the request is dropped silently, unlike the logged error in
// apply when the registry is missing.
void SA::OpenScreen(CanvasType type) {
    StaticObjects* so = StaticObjects::scr.get();
    if (!so) return;
    switch (type) {
        case CanvasType::Menu:
            return so->OpenMenu();
        case CanvasType::Game:
            return so->OpenGame();
        case CanvasType::Settings:
            return so->OpenSettings();
        case CanvasType::Shop:
            return so->OpenShop();
        case CanvasType::Map:
            return so->OpenMap();
        case CanvasType::Rate:
            return so->OpenRate();
        case CanvasType::Gift:
            return so->OpenGift();
        case CanvasType::Debug:
            return so->OpenDebug();
        case CanvasType::Level:
        case CanvasType::Coins:
        case CanvasType::None:
            // Parts of other screens, never opened on their own.
            platform::log::error("SA: OpenScreen has no switch for that screen");
            return;
    }
}

// Answers "shown" whenever it cannot tell: with no registry, for None, and for a slot that was
// never filled. A caller that waits for a screen to be hidden therefore gets no such answer in
// those cases.
bool SA::ScreenShown(CanvasType type) {
    const CanvasChecker* c = CanvasChecker::scr.get();
    if (!c) return true;
    const Ref<GameObject>* slot = nullptr;
    switch (type) {
        case CanvasType::Menu:
            slot = &c->menu;
            break;
        case CanvasType::Game:
            slot = &c->game;
            break;
        case CanvasType::Settings:
            slot = &c->settings;
            break;
        case CanvasType::Level:
            slot = &c->level;
            break;
        case CanvasType::Coins:
            slot = &c->coins;
            break;
        case CanvasType::Shop:
            slot = &c->shop;
            break;
        case CanvasType::Map:
            slot = &c->map;
            break;
        case CanvasType::Rate:
            slot = &c->rate;
            break;
        case CanvasType::Debug:
            slot = &c->debug;
            break;
        case CanvasType::Gift:
            slot = &c->gift;
            break;
        case CanvasType::None:
            return true;
    }
    const GameObject* g = slot->get();
    // The hierarchy state is what counts, so a screen that is switched on under an inactive parent
    // is reported as hidden.
    return !g || g->activeInHierarchy();
}

}  // namespace StandardAssets

BRAVADA_ENUM(StandardAssets::CanvasType, "None", "Game", "Menu", "Settings", "Level", "Coins", "Shop", "Map",
             "Rate", "Debug", "Gift")

namespace StandardAssets {

void GameSceneInit::Start() {
    // StaticObjects is looked up on this very object and not through its static reference, so the
    // two components have to sit together.
    if (auto* so = GetComponent<StaticObjects>())
        so->OpenMenu();
    else
        platform::log::error("SA: GameSceneInit needs StaticObjects on its object");
    // The rate-us check saves whether or not it shows its prompt, so the coins the last level's
    // panel banked are kept by a quit from this menu.
    if (RateUsScript* r = RateUsScript::scr.get()) {
        r->ShowRateUs();
    } else {
        platform::log::error("SA: the game scene has no rate-us prompt");
        // With no prompt to do the saving, it is done here directly, so the banked coins are kept
        // all the same.
        SA::Hide::Save();
    }
}

}  // namespace StandardAssets
