#include "autoplay/autoplayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/input_feed.h"
#include "engine/sdk/outside_services.h"
#include "frame/game_script.h"
#include "frame/load_script.h"
#include "frame/menu_script.h"
#include "frame/static_objects.h"
#include "level_end/end_coins.h"
#include "level_end/end_script.h"
#include "level_end/meter_script.h"
#include "meta/chest_script.h"
#include "meta/gdpr_script.h"
#include "meta/rate_us_script.h"
#include "meta/shop_data.h"
#include "meta/shop_script.h"
#include "meta/skin_button.h"
#include "meta/star_script.h"
#include "meta/upgrade_script.h"
#include "platform/canvas.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/render.h"
#include "run/coin_in_game.h"
#include "run/coin_script.h"
#include "run/multi_script.h"
#include "run/player_script.h"
#include "run/stickman_script.h"
#include "scenery/ground_script.h"
#include "services/ads_script.h"
#include "services/analytics_script.h"
#include "state/number_text.h"
#include "state/sa.h"
#include "state/saturate.h"
#include "state/settings.h"
#include "state/values.h"
#include "ui_kit/button.h"
#include "ui_kit/sa_effects.h"

namespace bravada::autoplay {

using platform::Vector2;
using platform::Vector3;
using StandardAssets::GameScript;
namespace SA = StandardAssets::SA;
using StandardAssets::Values;
namespace input_feed = platform::input_feed;
namespace math = platform::math;
namespace Saturate = StandardAssets::Saturate;

namespace {
// A person's pauses and reach.
constexpr float kMenuPause = 0.5f;     // seconds on the menu before the tap that starts
constexpr float kPanelPause = 0.8f;    // seconds an end panel shows before its button is pressed
constexpr float kFingerSpeed = 45.f;   // pixels per frame the steering finger moves at most
constexpr float kGateLook = 30.f;      // units ahead that gates are weighed
constexpr float kLaneStep = 0.5f;      // lanes weighed across the track
constexpr float kMemberCost = 1000.f;  // per member a hazard would meet, against gates and recruits
// A person who has waited out a hazard's whole cycle without a clean way through goes at the best
// moment seen, and does not stop again for a while.
constexpr float kCycleWait = 3.5f;
constexpr float kCommit = 2.f;
constexpr float kStopLater = 0.2f;    // seconds the finger may stay down and still stop in time
constexpr float kRecruitLook = 22.f;  // units ahead that recruits are sought
constexpr float kCoinLook = 16.f;     // units ahead that coins are sought
constexpr float kCoinWorth = 20.f;    // per coin in the lane: well below a recruit or a gate

struct Span {
    float xMin = 0.f, xMax = 0.f, zMin = 0.f, zMax = 0.f;
};

// The collider's extent in the world, as an axis-aligned box.
bool spanOf(const platform::Collider* c, Span& out) {
    const platform::Transform* t = c->transform();
    Vector3 half(0.5f), centre = c->center();
    if (const auto* b = dynamic_cast<const platform::BoxCollider*>(c))
        half = b->size() * 0.5f;
    else if (const auto* s = dynamic_cast<const platform::SphereCollider*>(c))
        half = Vector3(s->radius());
    else if (const auto* k = dynamic_cast<const platform::CapsuleCollider*>(c))
        half = Vector3(k->height() * 0.5f);
    else
        return false;
    const platform::Matrix4x4 m = t->localToWorldMatrix();
    out = {1e9f, -1e9f, 1e9f, -1e9f};
    for (int i = 0; i < 8; ++i) {
        const Vector3 corner =
            centre + Vector3(i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y, i & 4 ? half.z : -half.z);
        const Vector3 w = Vector3(m * platform::Vector4(corner, 1.f));
        out.xMin = std::min(out.xMin, w.x);
        out.xMax = std::max(out.xMax, w.x);
        out.zMin = std::min(out.zMin, w.z);
        out.zMax = std::max(out.zMax, w.z);
    }
    return true;
}

float overlap(float a0, float a1, float b0, float b1) {
    return std::max(0.f, std::min(a1, b1) - std::max(a0, b0));
}

int gateResult(const MultiScript& g, int n) {
    switch (g.type) {
        case MultiScript::Type::Add:
            return Saturate::Add(n, g.value);
        case MultiScript::Type::Sub:
            return Saturate::Sub(n, g.value);
        case MultiScript::Type::Mul:
            return Saturate::Mul(n, g.value);
        case MultiScript::Type::Div:
            // A divisor of 0 or below takes nobody, as the gate itself does.
            return g.value > 0 ? n / g.value : n;
    }
    return n;
}

bool shown(const platform::Ref<platform::GameObject>& g) {
    return g && g->activeInHierarchy();
}

// The first live button below a shown panel.
platform::GameObject* buttonOf(platform::GameObject* panel) {
    if (!panel) return nullptr;
    auto* click = panel->GetComponentInChildren<StandardAssets::ButtonClick>();
    return click ? click->gameObject() : nullptr;
}
}  // namespace

std::string LevelReport::line() const {
    char buf[160];
    std::snprintf(buf, sizeof buf, "level %d %s crowd=%d coins=%d multi=%s reward=%d seconds=%d%s", number,
                  won ? "win" : "lose", crowd, coins, StandardAssets::NumberText::F1(multi).c_str(), reward,
                  seconds, claimed ? " claimed=x3" : "");
    return buf;
}

void Autoplayer::press(Vector2 p) {
    finger_ = p;
    if (down_)
        input_feed::pointerMove(p);
    else
        input_feed::pointerDown(p);
    down_ = true;
}

void Autoplayer::release() {
    if (!down_) return;
    input_feed::pointerUp(finger_);
    down_ = false;
}

double Autoplayer::draw() {
    std::uint64_t z = (rng_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    z ^= z >> 31;
    return static_cast<double>(z >> 11) / 9007199254740992.0;
}

bool Autoplayer::tapButton(platform::GameObject* button) {
    if (!button || !button->activeInHierarchy()) return false;
    auto* rt = button->GetComponent<platform::RectTransform>();
    if (!rt) return false;
    press(rt->screenRect().center());
    tapping_ = true;
    return true;
}

bool Autoplayer::advert(float dt) {
    platform::sdk::SimulatedAdNetwork* net = platform::sdk::simulatedAdNetwork();
    const platform::sdk::AdOnScreen* ad = net ? net->onScreen() : nullptr;
    if (!ad) {
        // Headless a rewarded advert pays and closes in one step: gone unpaid only when it was
        // closed early.
        if (inAdvert_ && advertRewarded_ && !paidSeen_ && !closedEarly_) notePaid();
        inAdvert_ = false;
        return false;
    }
    // The advert took the screen: whatever the finger held was cancelled under it.
    down_ = false;
    tapping_ = false;
    if (!inAdvert_) {
        inAdvert_ = true;
        paidSeen_ = false;
        closedEarly_ = false;
        advertRewarded_ = ad->kind == platform::sdk::AdKind::Rewarded;
        advertPlacement_ = ad->placement;
        const float runs = net->settings().advertSeconds;
        advertClick_ = draw() < 0.1 ? static_cast<float>(draw()) * runs : -1.f;
        advertClose_ = ad->kind == platform::sdk::AdKind::Rewarded && draw() < 0.2
                           ? static_cast<float>(draw()) * net->settings().rewardSeconds
                           : -1.f;
    }
    (void)dt;
    if (ad->rewardPaid && !paidSeen_) notePaid();
    if (advertClick_ >= 0.f && ad->elapsed >= advertClick_) {
        net->clickAdvert();
        advertClick_ = -1.f;
    }
    if (advertClose_ >= 0.f && ad->elapsed >= advertClose_ && !ad->rewardPaid) {
        closedEarly_ = net->closeAdvert();
        advertClose_ = -1.f;
    }
    // Headless it closes by itself once it has run; in a window the player closes it then.
    const bool done = ad->kind == platform::sdk::AdKind::Rewarded ? ad->rewardPaid : ad->countdown <= 0.f;
    if (!net->autoClose() && ad->closable && done && ad->elapsed >= net->settings().advertSeconds + 0.5f)
        net->closeAdvert();
    return true;
}

// Told by the advert's own placement, so only the advert that pays counts: the offer's tap comes a
// frame or more before its advert shows, and an advert that was not ready shows nothing.
void Autoplayer::notePaid() {
    paidSeen_ = true;
    // Said on the log, so a check of the banked coins can count them in.
    if (advertPlacement_ == "ad_on_plus_300_money")
        platform::log::info("autoplay: receives 300 coins for an advert");
    if (advertPlacement_ == "ad_on_claimX3") report_.claimed = true;
}

bool Autoplayer::consent(float dt) {
    GDPRscript* g = GDPRscript::scr.get();
    if (!g || !g->holding() || !shown(g->objPanel)) return false;
    uiWait_ += dt;
    if (uiWait_ < kPanelPause) return true;
    uiWait_ = 0.f;
    platform::Transform* accept = g->objPanel->transform()->Find("Accept");
    tapButton(accept ? accept->gameObject() : nullptr);
    return true;
}

bool Autoplayer::rateUs(float dt) {
    RateUsScript* r = RateUsScript::scr.get();
    if (!r || !shown(r->panel)) {
        stars_ = 0;
        return false;
    }
    uiWait_ += dt;
    if (uiWait_ < kPanelPause) return true;
    uiWait_ = 0.f;
    if (stars_ == 0) {
        // One in five closes the prompt without rating.
        if (draw() < 0.2) {
            platform::Transform* close = r->panel->transform()->Find("Close");
            tapButton(close ? close->gameObject() : nullptr);
            return true;
        }
        stars_ = 1 + static_cast<int>(draw() * 5.0);
        for (auto& ref : r->starScripts)
            if (StarScript* star = ref.get(); star && star->id == stars_) tapButton(star->gameObject());
        return true;
    }
    tapButton(r->rateButton ? r->rateButton->gameObject() : nullptr);
    return true;
}

bool Autoplayer::offer() {
    if (offerDecided_) return false;
    offerDecided_ = true;
    // Now and then an upgrade: for coins when they cover it, else for an advert that is ready.
    const bool forCoins = draw() < 0.5;
    const bool forAdvert = draw() < 0.5;
    for (auto& ref : UpgradeScript::upgrades) {
        UpgradeScript* u = ref.get();
        if (!u || !u->gameObject()->activeInHierarchy() || !u->maxMoney) continue;
        if ((u->m && forCoins) || (!u->m && u->r && forAdvert)) {
            // Said on the log, so a check of the banked coins can take the spent ones off.
            if (u->m)
                platform::log::info("autoplay: buys an upgrade for " + std::to_string(u->costs) + " coins");
            else
                platform::log::info("autoplay: takes an upgrade for an advert");
            return tapButton(u->gameObject());
        }
    }
    // Now and then a visit to the shop.
    ShopData* data = ShopData::scr.get();
    if (data && shown(data->menuShopButton) && draw() < 0.4 && tapButton(data->menuShopButton.get())) {
        shopActions_ = 0;
        phase_ = Phase::Shop;
        return true;
    }
    return false;
}

namespace {
bool takesTaps(const platform::GameObject* g) {
    if (!g || !g->activeInHierarchy()) return false;
    const auto* cg = g->GetComponent<platform::CanvasGroup>();
    return !cg || (cg->blocksRaycasts && cg->interactable);
}
platform::GameObject* child(const platform::Ref<platform::GameObject>& g, const char* path) {
    if (!g) return nullptr;
    platform::Transform* t = g->transform()->Find(path);
    return t ? t->gameObject() : nullptr;
}
}  // namespace

bool Autoplayer::shopAction() {
    ShopScript* shop = ShopScript::scr.get();
    ShopScript::Page* page = shop ? shop->currentPage : nullptr;
    if (!page) return false;
    const double r = draw();
    if (r < 0.35) {
        platform::GameObject* buy = page->buyButton.get();
        if (!takesTaps(buy)) return false;
        platform::log::info("autoplay: buys a skin for " + std::to_string(page->nowCosts) + " coins");
        return tapButton(buy);
    }
    if (r < 0.55) {
        platform::GameObject* ad = child(page->unlockButtons, "Ad");
        return takesTaps(ad) && tapButton(ad);
    }
    if (r < 0.75) {
        platform::GameObject* money = shop->trCoin ? shop->trCoin->gameObject() : nullptr;
        return takesTaps(money) && tapButton(money);
    }
    // An advert skin of the page: preview it, then its advert.
    for (ShopScript::Skin& k : page->skins) {
        if (k.watch <= 0 || ShopScript::HaveSkin(k.skinName) || !ShopScript::CheckSkinLevel(k) || !k.button)
            continue;
        const StandardAssets::NullableString sel = ShopScript::ShopValues::select.get(ShopScript::kSkin);
        if (sel && *sel == k.skinName) {
            platform::GameObject* mid = shop->unlockMid.get();
            return takesTaps(mid) && tapButton(mid);
        }
        return tapButton(k.button->gameObject());
    }
    return false;
}

void Autoplayer::shop(float dt) {
    StandardAssets::CanvasChecker* screens = StandardAssets::CanvasChecker::scr.get();
    ShopScript* s = ShopScript::scr.get();
    if (!screens || !s) return;
    if (!shown(screens->shop)) {
        // Back on the menu once the shop has closed; the level starts from there.
        if (shown(screens->menu) && shopActions_ > 0) phase_ = Phase::Menu;
        return;
    }
    if (s->randomEffect) return;  // the roulette turns
    wait_ += dt;
    if (wait_ < kPanelPause) return;
    wait_ = 0.f;
    // A few tries at the offers, then the close button.
    if (shopActions_ < 4) {
        ++shopActions_;
        shopAction();
        return;
    }
    shopActions_ = 5;
    platform::Transform* close = s->transform()->Find("Close");
    tapButton(close ? close->gameObject() : nullptr);
}

void Autoplayer::beforeFrame(float dt) {
    if (advert(dt)) return;
    // A tap is a press in one frame and a release in the next.
    if (tapping_) {
        release();
        tapping_ = false;
        return;
    }
    if (consent(dt) || rateUs(dt) || chestRoom(dt)) return;
    switch (phase_) {
        case Phase::Menu:
            menu(dt);
            break;
        case Phase::Run:
            run(dt);
            break;
        case Phase::Fight:
            fight();
            break;
        case Phase::Panel:
            panel(dt);
            break;
        case Phase::Shop:
            shop(dt);
            break;
    }
}

void Autoplayer::menu(float dt) {
    StandardAssets::CanvasChecker* screens = StandardAssets::CanvasChecker::scr.get();
    const bool ready = GameScript::scr && screens && shown(screens->menu) &&
                       !(StandardAssets::Fade::scr && StandardAssets::Fade::scr->animate) &&
                       PlayerScript::scr;
    if (!ready) {
        wait_ = 0.f;
        return;
    }
    wait_ += dt;
    if (wait_ < kMenuPause) return;
    if (offer()) {
        wait_ = 0.f;
        return;
    }
    // Somewhere on the open track, below the title and clear of the menu's buttons.
    const float w = static_cast<float>(platform::Screen::width()),
                h = static_cast<float>(platform::Screen::height());
    Vector2 p(w * 0.5f, h * 0.5f);
    for (float y : {0.5f, 0.6f, 0.4f, 0.7f})
        if (!platform::EventSystem::RaycastTop(Vector2(w * 0.5f, h * y))) {
            p = Vector2(w * 0.5f, h * y);
            break;
        }
    scene_ = GameScript::scr.get();
    report_ = LevelReport{};
    report_.number = finished_ + 1;
    levelClock_ = 0.f;
    sawEnd_ = false;
    pressedPanel_ = false;
    gates_.clear();
    recruits_.clear();
    coins_.clear();
    hazards_.clear();
    gathered_ = false;
    waiting_ = false;
    committed_ = 0.f;
    glance_ = 0;
    heldBack_ = false;
    glanceDt_ = 0.f;
    // Held down: the tap that starts the level is the finger that then steers.
    press(p);
    phase_ = Phase::Run;
}

void Autoplayer::gather() {
    gathered_ = true;
    for (MultiScript* g : platform::FindObjectsOfType<MultiScript>()) gates_.push_back(g);
    hazards_.gather();
    for (StickmanScript* s : platform::FindObjectsOfType<StickmanScript>())
        if (!s->player) recruits_.push_back(s);
    recruitX_.reserve(recruits_.size());
    for (CoinScript* c : platform::FindObjectsOfType<CoinScript>()) coins_.push_back(c);
    coinX_.reserve(coins_.size());
}

float Autoplayer::chooseLane(Outcome& hits) const {
    const PlayerScript* p = PlayerScript::scr.get();
    const float R = GroundScript::rand;
    const float rootX = p->tr->position().x;
    const float left = p->stickmans.empty() ? 0.f : p->minX - rootX;
    const float right = p->stickmans.empty() ? 0.f : p->maxX - rootX;
    const float front = p->stickmans.empty() ? p->tr->position().z : p->maxZ;
    const float back = p->stickmans.empty() ? front : p->minZ;
    const int n = static_cast<int>(p->stickmans.size());

    // The nearest pair of gates still open ahead: where the better one is, and the worse one's span.
    const MultiScript* best = nullptr;
    Span bestSpan, worstSpan;
    bool haveWorst = false;
    bool worstEmpties = false;  // the worse gate would take the whole crowd
    float nearest = 1e9f;
    for (const auto& ref : gates_) {
        const MultiScript* g = ref.get();
        if (!g || !g->activ || !g->gameObject()->activeInHierarchy()) continue;
        const auto* col = g->GetComponent<platform::Collider>();
        Span s;
        if (!col || !spanOf(col, s) || s.zMax < back || s.zMin > front + kGateLook || s.zMin >= nearest)
            continue;
        nearest = s.zMin;
        const MultiScript* o = g->other.get();
        const bool otherOpen = o && o->activ && o->gameObject()->activeInHierarchy();
        const MultiScript* better = g;
        const MultiScript* worse = otherOpen ? o : nullptr;
        if (otherOpen && gateResult(*o, n) > gateResult(*g, n)) std::swap(better, worse);
        best = better;
        bestSpan = better == g ? s : Span{};
        if (better != g) spanOf(better->GetComponent<platform::Collider>(), bestSpan);
        haveWorst = worse && spanOf(worse->GetComponent<platform::Collider>(), worstSpan);
        worstEmpties = worse && gateResult(*worse, n) <= 0;
        // A lone gate that only takes away is avoided like the worse of a pair.
        if (!worse && gateResult(*g, n) < n) {
            best = nullptr;
            worstSpan = s;
            haveWorst = true;
            worstEmpties = gateResult(*g, n) <= 0;
        }
    }

    // The waiting recruits in reach, once: they do not depend on the lane weighed.
    recruitX_.clear();
    for (const auto& ref : recruits_) {
        const StickmanScript* r = ref.get();
        if (!r || r->player || !r->alive || !r->gameObject()->activeInHierarchy()) continue;
        const Vector3 at = r->transform()->position();
        if (at.z >= front && at.z <= front + kRecruitLook) recruitX_.push_back(at.x);
    }

    coinX_.clear();
    for (const auto& ref : coins_) {
        const CoinScript* c = ref.get();
        const platform::Collider* col = c ? c->col.get() : nullptr;
        if (!col || !col->enabled() || !c->gameObject()->activeInHierarchy()) continue;
        const Vector3 at = c->transform()->position();
        if (at.z >= front && at.z <= front + kCoinLook) coinX_.push_back(at.x);
    }

    float bestLane = rootX, bestScore = -1e18f;
    hits = Outcome{};
    for (float lane = -R - left; lane <= R - right + 1e-3f; lane += kLaneStep) {
        const float x0 = lane + left - 0.3f, x1 = lane + right + 0.3f;
        float score = -0.5f * std::fabs(lane - rootX);
        if (best)
            score -= 8.f * std::fabs(lane + (left + right) * 0.5f - (bestSpan.xMin + bestSpan.xMax) * 0.5f);
        if (haveWorst) {
            const float into = overlap(x0, x1, worstSpan.xMin, worstSpan.xMax);
            score -= 400.f * into;
            // One member through a gate that empties the crowd loses the level: that costs more
            // than any way past a hazard can (every member hit at every sample of the horizon),
            // not a lane a little off.
            if (worstEmpties && into > 0.f)
                score -= kMemberCost * static_cast<float>(n) * static_cast<float>(TrackHazards::kSamples);
        }
        const Outcome o = hazards_.simulate(Plan{lane});
        score -= kMemberCost * o.total();
        for (const float x : recruitX_)
            if (x >= x0 && x <= x1) score += 25.f;
        for (const float x : coinX_)
            if (x >= x0 && x <= x1) score += kCoinWorth;
        if (score > bestScore) {
            bestScore = score;
            bestLane = lane;
            hits = o;
        }
    }
    return bestLane;
}

bool Autoplayer::holdBack(float lane, const Outcome& go, float dt) {
    committed_ = std::max(0.f, committed_ - dt);
    if (go.moving <= 0.f || committed_ > 0.f) {
        waiting_ = false;
        return false;
    }
    const Outcome stop = hazards_.simulate(Plan{lane, 0.f});
    if (waiting_) {
        waitClock_ += dt;
        // A whole cycle seen without a clean start: go at the best moment it offered.
        if ((waitClock_ >= kCycleWait && go.moving <= leastSeen_) || waitClock_ >= 2.f * kCycleWait) {
            waiting_ = false;
            committed_ = kCommit;
            return false;
        }
        leastSeen_ = std::min(leastSeen_, go.moving);
        // Where it stands is no shelter either: going costs no more.
        if (stop.moving > 0.f && go.moving <= stop.moving) {
            waiting_ = false;
            return false;
        }
        return true;
    }
    // The finger can stay down a little longer and still stop in time.
    if (hazards_.simulate(Plan{lane, kStopLater}).moving <= 0.f) return false;
    // Too late to stop cleanly: through at the best lane.
    if (stop.moving >= go.moving) return false;
    waiting_ = true;
    waitClock_ = 0.f;
    leastSeen_ = 1e9f;
    return true;
}

void Autoplayer::run(float dt) {
    PlayerScript* p = PlayerScript::scr.get();
    if (!p) return;
    if (SA::Hide::isGame && !gathered_) gather();
    if (p->fight) {
        report_.crowd = static_cast<int>(p->stickmans.size());
        release();
        phase_ = Phase::Fight;
        return;
    }
    if (!SA::Hide::isGame) {
        // Lost on the track (or not yet started): lift the finger and wait for the panel.
        if (Values::levelCompleted.has_value()) {
            release();
            phase_ = Phase::Panel;
        }
        return;
    }
    glanceDt_ += dt;
    if (glance_++ % 2 == 0) {
        const bool seeing = hazards_.look(*p);
        Outcome go;
        lane_ = chooseLane(go);
        // A moving hazard closes the way: lift the finger and let the crowd stop until it opens.
        heldBack_ = seeing && holdBack(lane_, go, glanceDt_);
        glanceDt_ = 0.f;
    }
    if (heldBack_) {
        release();
        return;
    }
    const float lane = lane_;
    const float perPixel = Settings::mul * Settings::sens;
    if (perPixel <= 0.f) return;
    const float w = static_cast<float>(platform::Screen::width());
    float dx = math::Clamp((lane - p->distX) / perPixel, -kFingerSpeed, kFingerSpeed);
    Vector2 next(finger_.x + dx, finger_.y);
    if (next.x < 8.f || next.x > w - 8.f) {
        // Out of reach: lift the finger and put it down again in the middle, as a person would.
        release();
        finger_ = Vector2(w * 0.5f, finger_.y);
        return;
    }
    press(next);
}

void Autoplayer::fight() {
    if (!SA::Hide::isGame) {
        phase_ = Phase::Panel;
        return;
    }
    EndScript* e = EndScript::scr.get();
    PlayerScript* p = PlayerScript::scr.get();
    if (!e || !p || p->fusion || e->mergeCount <= 0 || e->isPunching || e->boy.health <= 0.f) return;
    const float w = static_cast<float>(platform::Screen::width()),
                h = static_cast<float>(platform::Screen::height());
    press(Vector2(w * 0.5f, h * 0.45f));
    tapping_ = true;
}

bool Autoplayer::chestRoom(float dt) {
    ChestScript* room = ChestScript::scr.get();
    StandardAssets::CanvasChecker* screens = StandardAssets::CanvasChecker::scr.get();
    if (!room || !screens || !shown(screens->gift)) return false;
    uiWait_ += dt;
    if (uiWait_ < kPanelPause) return true;
    uiWait_ = 0.f;
    if (shown(room->objUnlockSkin)) {
        auto* close = room->objUnlockSkin->GetComponentInChildren<StandardAssets::ButtonClick>();
        if (close) tapButton(close->gameObject());
        return true;
    }
    // A key in hand opens the first closed chest, as a thumb would, through the room's camera.
    platform::Camera* cam = room->cam.get();
    if (Values::key > 0 && cam && room->room) {
        for (platform::Transform* t : room->room->transform()->children()) {
            const ChestObject* chest = t->gameObject()->GetComponent<ChestObject>();
            if (!chest || chest->opened()) continue;
            const Vector3 p = cam->WorldToScreenPoint(t->position() + Vector3(0.f, 0.55f, 0.f));
            press(Vector2(p.x, p.y));
            tapping_ = true;
            return true;
        }
    }
    if (shown(room->objButtonExit)) tapButton(room->objButtonExit.get());
    return true;
}

void Autoplayer::panel(float dt) {
    if (pressedPanel_) return;
    GameScript* g = GameScript::scr.get();
    if (!g) return;
    platform::GameObject* open = nullptr;
    for (auto* slot :
         {&g->currentVersion.skinPanel, &g->currentVersion.winPanel, &g->currentVersion.losePanel})
        if (shown(*slot)) {
            open = slot->get();
            break;
        }
    if (open == g->currentVersion.winPanel.get() || open == g->currentVersion.losePanel.get()) {
        // Kept up to date while the panel shows: a paid triple claim raises the reward.
        report_.won = open == g->currentVersion.winPanel.get();
        const EndCoins* ec = EndCoins::scr.get();
        report_.reward = report_.won && ec ? ec->c : 0;
    }
    platform::GameObject* button = panelButton(open);
    if (!button) {
        wait_ = 0.f;
        return;
    }
    wait_ += dt;
    if (wait_ < kPanelPause) return;
    wait_ = 0.f;
    ShopData* data = ShopData::scr.get();
    const bool claim = data && button == data->claim.get();
    if (claim || (data && button == data->buttonGetIt.get())) {
        panelChoice_ = 2;  // one try: an advert closed before it paid leaves the refusal
        claimTried_ = claimTried_ || claim;
    } else if (open == g->currentVersion.winPanel.get() || open == g->currentVersion.losePanel.get()) {
        pressedPanel_ = true;
    }
    tapButton(button);
}

platform::GameObject* Autoplayer::panelButton(platform::GameObject* open) {
    GameScript* g = GameScript::scr.get();
    ShopData* data = ShopData::scr.get();
    if (!open || !g || !data) return buttonOf(open);
    // An advert offer on the panel: taken or refused once, from the seed, when an advert is ready.
    const bool skin = open == g->currentVersion.skinPanel.get();
    platform::GameObject* offer = skin ? data->buttonGetIt.get() : data->claim.get();
    platform::GameObject* refuse = skin ? data->buttonLoseIt.get() : data->claimNoThanks.get();
    if (skin && shown(data->buttonOk)) return data->buttonOk.get();
    if (shown(data->claim) || (skin && shown(data->buttonGetIt))) {
        if (panelChoice_ < 0 && AdsScript::IsRewardReady()) panelChoice_ = draw() < 0.4 ? 1 : 0;
        // One try; an advert closed before it paid leaves the refusal.
        if (panelChoice_ == 1 && takesTaps(offer)) return offer;
        return refuse && refuse->activeInHierarchy() ? refuse : nullptr;
    }
    if (skin) return shown(data->buttonLoseIt) ? data->buttonLoseIt.get() : nullptr;
    platform::Transform* cont = open->transform()->Find("Buttons/Continue");
    if (cont && cont->gameObject()->activeInHierarchy()) return cont->gameObject();
    return open == g->currentVersion.winPanel.get() ? nullptr : buttonOf(open);
}

std::optional<LevelReport> Autoplayer::afterFrame(float dt) {
    levelClock_ += dt;
    // The level timer resets when the level's finish is reported; its last count is the level's time.
    const float t = AnalyticsScript::t;
    if (analyticsT_ > 0.f && t == 0.f && phase_ != Phase::Menu)
        report_.seconds = static_cast<int>(analyticsT_ + dt);
    analyticsT_ = t;
    if (!sawEnd_ && phase_ != Phase::Menu && Values::levelCompleted.has_value()) {
        sawEnd_ = true;
        const CoinInGame* coins = CoinInGame::scr.get();
        report_.coins = coins ? coins->collectedCoins : 0;
        report_.multi = MeterPart::multi;
        if (!*Values::levelCompleted) report_.crowd = 0;
    }
    // A paid claim banks the reward worked out again from the tripled coins, whether or not the
    // panel still shows.
    if (report_.claimed && GameScript::scr.get() == scene_.get())
        if (const EndCoins* ec = EndCoins::scr.get()) report_.reward = ec->c;
    // Finished once the panel's button was pressed and the next scene has started.
    if ((pressedPanel_ || claimTried_) && GameScript::scr && GameScript::scr.get() != scene_.get()) {
        release();
        offerDecided_ = false;
        claimTried_ = false;
        panelChoice_ = -1;
        phase_ = Phase::Menu;
        pressedPanel_ = false;
        wait_ = 0.f;
        levelClock_ = 0.f;
        ++finished_;
        return report_;
    }
    return std::nullopt;
}

}  // namespace bravada::autoplay
