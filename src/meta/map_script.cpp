/*
 * Runs the island map: a vertical carousel chooses an island, and the map screen offers its level
 * for a watched advert. SwipeSnap turns the scroll position into MapScript::currentMap and has
 * CheckButtons refresh the offer. LoadMap shows the advert and records the payment, then LoadMap_
 * puts on the island's skin, saves and loads the level. levelActiv and currentMap are static, so
 * the level that follows can still read the island's sky, and while levelActiv is set the carousel
 * stands still.
 */
#include "meta/map_script.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "frame/flow.h"
#include "meta/skin_button.h"
#include "meta/skin_catalogue.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/time.h"
#include "services/ads_script.h"
#include "state/sa.h"
#include "state/values.h"

using platform::field;
using platform::GameObject;
using StandardAssets::Values;

std::vector<platform::FieldInfo<MapScript::Map>> MapScript::Map::bravadaFields() {
    return {field("skinName", &Map::skinName), field("level", &Map::level),   field("button", &Map::button),
            field("objLevel", &Map::objLevel), field("skyBox", &Map::skyBox), field("fog", &Map::fog),
            field("fogColor", &Map::fogColor)};
}

BRAVADA_COMPONENT(MapButton, field("lvl", &MapButton::lvl), field("lvlText", &MapButton::lvlText),
                  field("check", &MapButton::check));
BRAVADA_COMPONENT(MapScript, field("map", &MapScript::map), field("playButton", &MapScript::playButton),
                  field("playButtonReady", &MapScript::playButtonReady),
                  field("rewardObject", &MapScript::rewardObject),
                  field("rewadImage", &MapScript::rewadImage),
                  platform::operation("LoadMap", &MapScript::LoadMap),
                  platform::operation("LoadMap_", &MapScript::LoadMap_),
                  platform::operation("Refresh", &MapScript::Refresh));
BRAVADA_COMPONENT(SwipeSnap, field("scroll", &SwipeSnap::scroll), field("tr", &SwipeSnap::tr),
                  field("pos", &SwipeSnap::pos));
BRAVADA_COMPONENT(CheckMap);

namespace {
void show(const platform::Ref<GameObject>& g, bool on) {
    if (GameObject* o = g.get(); o && o->activeSelf() != on) o->SetActive(on);
}
bool watched(const std::string& skinName) {
    // Entries may be null, so each is tested before its text is compared.
    return std::any_of(Values::adventureWatched.begin(), Values::adventureWatched.end(),
                       [&](const StandardAssets::NullableString& s) { return s && *s == skinName; });
}
}  // namespace

// ---- the map screen ---------------------------------------------------------------------------------------
const MapScript::Map* MapScript::ActiveIsland() {
    if (!levelActiv || !currentMap) return nullptr;
    const MapScript* m = scr.get();
    if (!m) return nullptr;
    // The result points into the live map's own list, not at currentMap, so it is good only while
    // that map and its list stay unchanged.
    for (const Map& island : m->map)
        if (island.skinName == currentMap->skinName) return &island;
    return nullptr;
}

void MapScript::ApplyIslandSky() {
    if (!levelActiv || !currentMap) return;
    const MapScript* m = scr.get();
    if (!m) {
        platform::log::error("SkyboxScript: an island's level is played but no map is live");
        return;
    }
    const Map& current = *currentMap;
    for (const Map& island : m->map) {
        // The live map only confirms that the island exists; the sky and fog values come from
        // currentMap.
        if (island.skinName != current.skinName) continue;
        platform::RenderSettings::skybox = current.skyBox;
        platform::RenderSettings::fog = current.fog;
        platform::RenderSettings::fogColor = current.fogColor;
    }
}

void MapScript::Awake() {
    scr = this;
    SetValues();
}

void MapScript::Start() {
    if (SkinCatalogue* shop = SkinCatalogue::Live()) shop->CheckValues();
}

void MapScript::OnEnable() {
    CheckLevels();
}

void MapScript::OnDestroy() {
    if (scr.get() == this) scr = nullptr;
}

void MapScript::SetValues() {
    // Only missing islands are added as not won, so results already stored survive each Awake.
    for (const Map& island : map)
        if (!MapValue::maps.contains(island.skinName)) MapValue::maps[island.skinName] = false;
}

void MapScript::CheckLevels() {
    for (const Map& island : map) {
        MapButton* b = island.button.get();
        if (!b) continue;
        // The level itself counts: an island with level 10 is locked at currentLevel 9 and open at
        // 10. The collider follows the same test, so a locked island takes no taps through it.
        const bool open = Values::currentLevel >= island.level;
        if (platform::Text* t = b->lvlText.get()) t->text = "UNLOCK AT LEVEL " + std::to_string(island.level);
        show(b->lvl, !open);
        if (auto* c = b->GetComponent<platform::BoxCollider>()) c->setEnabled(open);
        show(b->check, MapValue::maps.get(island.skinName, false));
    }
}

bool MapScript::Playable(const Map& m) {
    // An island is offered while it is not won, its level is reached and its skin is not owned
    // yet.
    return !MapValue::maps.get(m.skinName, false) && Values::currentLevel >= m.level &&
           !SkinCatalogue::HaveSkin(m.skinName);
}

void MapScript::CheckButtons() {
    if (!currentMap) return;
    const bool playable = Playable(*currentMap);
    show(rewardObject, playable);  // left alone when already shown, so its entrance does not restart
    SkinCatalogue* shop = SkinCatalogue::Live();
    const SkinCatalogue::Skin* skin = shop ? shop->GetSkin(currentMap->skinName) : nullptr;
    const SkinButton* button = skin ? skin->button.get() : nullptr;
    if (platform::Image* img = rewadImage.get(); img && button && button->imgIconUnlocked)
        if (img->sprite != button->imgIconUnlocked->sprite) img->sprite = button->imgIconUnlocked->sprite;
    // An advert already watched for this island swaps the advert button for the ready one, so the
    // player does not pay twice.
    const bool paid = watched(currentMap->skinName);
    show(playButton, playable && !paid);
    show(playButtonReady, playable && paid);
}

void MapScript::LoadMap() {
    if (!currentMap || !Playable(*currentMap)) return;
    AdsScript::ShowReward("adventure", [] {
        // The reward can arrive after the map is gone, so both the map and the selection are read
        // again here. The payment must be recorded before LoadMap_, which refuses an unpaid
        // island.
        MapScript* m = scr.get();
        if (!m || !currentMap) return;
        if (!watched(currentMap->skinName)) Values::adventureWatched.emplace_back(currentMap->skinName);
        m->LoadMap_();
    });
}

void MapScript::LoadMap_() {
    // Only a paid, still open island starts; a stale tap after the reward cannot start a won one.
    if (!currentMap || !Playable(*currentMap) || !watched(currentMap->skinName)) return;
    using SV = ShopValues;
    levelActiv = true;
    MapValue::islandName = SkinCatalogue::DisplayName(currentMap->skinName);
    // The worn skin is kept in preSelect before the next line overwrites it; swapped, the old
    // choice would be lost. The save comes after both and before the scene changes.
    SV::preSelect[SkinCatalogue::kSkin] = SV::select.get(SkinCatalogue::kSkin);
    SV::select[SkinCatalogue::kSkin] = currentMap->skinName;
    StandardAssets::SA::Hide::Save();
    StandardAssets::SA::LoadScene(-1);
}

// ---- the carousel -----------------------------------------------------------------------------------------
int SwipeSnap::GetCurrentIsland() {
    SkinCatalogue* shop = SkinCatalogue::Live();
    if (!shop) return 0;
    int n = 0;
    for (const auto& [name, owned] : ShopValues::skins) {
        const SkinCatalogue::Page* page = shop->GetPage(name);
        if (!page || page->pageName != "Special") continue;
        // Counting stops at the first Special skin not owned, so owned, owned, missing, owned
        // gives 2.
        if (!owned) break;
        ++n;
    }
    return n;
}

int SwipeSnap::Nearest() const {
    const platform::Transform* t = tr.get();
    if (!t || pos.empty()) return -1;
    const float y = t->localPosition().y;
    int best = 0;
    for (int i = 1; i < static_cast<int>(pos.size()); ++i)
        if (std::fabs(pos[static_cast<std::size_t>(i)].y - y) <
            std::fabs(pos[static_cast<std::size_t>(best)].y - y))
            best = i;
    return best;
}

void SwipeSnap::select(int i) {
    MapScript* m = MapScript::scr.get();
    if (!m || i < 0) return;
    // Positions run opposite to the islands: with 5 islands, position 4 is map[0] and position 0
    // is map[4]. Start counts from the back of pos for the same reason.
    const int k = static_cast<int>(m->map.size()) - 1 - i;
    if (k < 0 || k >= static_cast<int>(m->map.size())) return;
    const MapScript::Map& island = m->map[static_cast<std::size_t>(k)];
    if (!MapScript::currentMap || MapScript::currentMap->skinName != island.skinName)
        MapScript::currentMap = island;
    m->CheckButtons();
}

void SwipeSnap::Start() {
    if (MapScript::levelActiv) return;
    const int n = GetCurrentIsland();
    if (platform::Transform* t = tr.get(); t && !pos.empty())
        t->setLocalPosition(
            n < static_cast<int>(pos.size()) ? pos[pos.size() - 1 - static_cast<std::size_t>(n)] : pos[0]);
    CheckSnap();
}

void SwipeSnap::Update() {
    if (MapScript::levelActiv) return;
    if (platform::Input::GetMouseButtonDown(0)) {
        press = true;
        // A new press cancels the glide, so it does not pull against the finger.
        move = false;
    }
    if (platform::Input::GetMouseButtonUp(0)) press = false;
    CheckDist();
    CheckVel();
    Move();
}

void SwipeSnap::CheckDist() {
    fCheck += platform::Time::deltaTime();
    if (fCheck < 0.1f) return;
    // Ten times a second at most, the island nearest to the scroll position becomes the current
    // one, so the offer follows even during a drag.
    select(Nearest());
    fCheck = 0.f;
}

void SwipeSnap::CheckVel() {
    const platform::ScrollRect* s = scroll.get();
    const float speed =
        s ? std::sqrt(s->velocity().x * s->velocity().x + s->velocity().y * s->velocity().y) : 0.f;
    // A released carousel may coast until it slows to 250; the move test keeps a running glide
    // from being restarted each frame.
    if (!press && !move && speed <= 250.f) CheckSnap();
}

void SwipeSnap::CheckSnap() {
    if (press) return;
    const int i = Nearest();
    goTo = i >= 0 ? pos[static_cast<std::size_t>(i)] : platform::Vector3(0.f);
    select(i);
    // Leftover scroll speed is stopped, or it would work against the glide in Move.
    if (platform::ScrollRect* s = scroll.get()) s->StopMovement();
    move = true;
}

void SwipeSnap::Move() {
    platform::Transform* t = tr.get();
    if (!move || !t) return;
    platform::Vector3 p = t->localPosition();
    if (p.y != goTo.y) {
        // Each frame closes a share of the gap: at 0.025 s that is a fifth, so 100 becomes 80. The
        // cap at 1 keeps a frame longer than 0.125 s from overshooting.
        p.y += (goTo.y - p.y) * std::min(1.f, platform::Time::deltaTime() * 8.f);
        // The glide lands exactly on the island instead of creeping toward it forever.
        if (std::fabs(goTo.y - p.y) < 0.05f) p.y = goTo.y;
        t->setLocalPosition(p);
    }
    if (p.y == goTo.y) move = false;
}

void CheckMap::Start() {
    // The object shows only when no island level is being played.
    if (MapScript::levelActiv) gameObject()->SetActive(false);
}
