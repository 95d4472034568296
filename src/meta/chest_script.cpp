/*
 * Runs the bonus chest room from the win panel's door to the end of the visit. ChestDoor checks
 * the level, has the room pick the skin to aim for and opens it; Start then draws the contents. A
 * tapped chest spends a key and takes the next drawn value, which adds coins or a star. Enough
 * stars unlock the target skin, and closing its display picks the next target. Chests, star bar
 * and door share the room through ChestScript::scr, the keys, stars and coins through Values.
 */
#include "meta/chest_script.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "frame/flow.h"
#include "meta/coin_flight.h"
#include "meta/coin_text.h"
#include "meta/map_script.h"
#include "meta/shop_script.h"
#include "meta/skin_builder.h"
#include "meta/skin_button.h"
#include "platform/input.h"
#include "platform/math.h"
#include "platform/random.h"
#include "platform/time.h"
#include "services/ads_script.h"
#include "state/saturate.h"
#include "state/values.h"

using platform::field;
using platform::GameObject;
using platform::Vector2;
using platform::Vector3;
using StandardAssets::Values;

std::vector<platform::FieldInfo<ChestScript::UnlockObjects>> ChestScript::UnlockObjects::bravadaFields() {
    return {field("skinName", &UnlockObjects::skinName), field("needStar", &UnlockObjects::needStar)};
}

BRAVADA_COMPONENT(ChestScript, field("unlockObjects", &ChestScript::unlockObjects),
                  field("show", &ChestScript::show), field("fill", &ChestScript::fill),
                  field("objUnlockSkin", &ChestScript::objUnlockSkin),
                  field("showUnlocked", &ChestScript::showUnlocked), field("cam", &ChestScript::cam),
                  field("objButtonExit", &ChestScript::objButtonExit), field("objKey", &ChestScript::objKey),
                  field("haveObj", &ChestScript::haveObj), field("haveNotObj", &ChestScript::haveNotObj),
                  field("room", &ChestScript::room),
                  platform::operation("Click2Key", &ChestScript::Click2Key),
                  platform::operation("CloseUnlocked", &ChestScript::CloseUnlocked),
                  platform::operation("Exit", &ChestScript::Exit));
BRAVADA_COMPONENT(ChestObject, field("psOpen", &ChestObject::psOpen), field("anim", &ChestObject::anim),
                  field("col", &ChestObject::col), field("starObj", &ChestObject::starObj));
BRAVADA_COMPONENT(ChestFill, field("txtStar", &ChestFill::txtStar), field("outImage", &ChestFill::outImage),
                  field("fill", &ChestFill::fill));
BRAVADA_COMPONENT(AnimatorRandomChest, field("start", &AnimatorRandomChest::start),
                  field("psPlop", &AnimatorRandomChest::psPlop),
                  platform::operation("Plop", &AnimatorRandomChest::Plop));
BRAVADA_COMPONENT(ChestDoor, field("chest", &ChestDoor::chest), field("every", &ChestDoor::every),
                  platform::operation("Continue", &ChestDoor::Continue));

namespace {
void setShown(const platform::Ref<GameObject>& g, bool on) {
    if (GameObject* o = g.get()) o->SetActive(on);
}
}  // namespace

// ---- the room ------------------------------------------------------------------------------------------
void ChestScript::Init() {
    scr = this;
}

void ChestScript::Awake() {
    scr = this;
}

void ChestScript::OnDestroy() {
    // Cleared only while it still points here, so a room that has since taken over stays
    // registered.
    if (scr.get() == this) scr = nullptr;
}

// Aims at the first skin in list order that is not owned yet and dresses the star bar and preview
// for it. currentObject points into unlockObjects, so that list must not change while the pointer
// is in use. Callers refill the bar afterwards, as its fraction depends on the target.
void ChestScript::CheckNextObject() {
    // With every target owned there is nothing left to aim at: the stars still count, toward nothing,
    // rather than unlocking an owned skin again.
    currentObject = nullptr;
    for (const UnlockObjects& u : unlockObjects)
        if (!ShopScript::HaveSkin(u.skinName)) {
            currentObject = &u;
            break;
        }
    ChestFill* bar = fill.get();
    if (!currentObject) {
        if (bar && bar->outImage) bar->outImage->gameObject()->SetActive(false);
        if (bar && bar->fill) bar->fill->gameObject()->SetActive(false);
        if (ShowScript* s = show.get()) s->gameObject()->SetActive(false);
        return;
    }
    ShopScript* shop = ShopScript::scr.get();
    const ShopScript::Skin* skin = shop ? shop->GetSkin(currentObject->skinName) : nullptr;
    const SkinButton* button = skin ? skin->button.get() : nullptr;
    if (bar && bar->outImage) bar->outImage->gameObject()->SetActive(true);
    if (bar && bar->fill) bar->fill->gameObject()->SetActive(true);
    if (bar && button) {
        if (platform::Image* out = bar->outImage.get(); out && button->imgIconLocked)
            out->sprite = button->imgIconLocked->sprite;
        if (platform::Image* in = bar->fill.get(); in && button->imgIconUnlocked)
            in->sprite = button->imgIconUnlocked->sprite;
    }
    if (ShowScript* s = show.get()) {
        s->gameObject()->SetActive(true);
        s->Refresh(currentObject->skinName);
    }
}

void ChestScript::Open() {
    StandardAssets::SA::OpenScreen(StandardAssets::CanvasType::Gift);
    setShown(room, true);
}

// Places two stars in each visit's set and 100 to 199 coins in the other chests. The first visit
// has stars at 0 and 1, the second at 1 and 3; later ones have one star among the first two places
// and one among places 2 to 5. A place is the order of opening, not a chest in the room.
std::vector<ChestScript::ChestValue> ChestScript::Draw(int enter) {
    bool star[kChests] = {};
    if (enter == 0) {
        star[0] = star[1] = true;
    } else if (enter == 1) {
        star[1] = star[3] = true;
    } else {
        const int b = platform::Random::Range(0, 2);
        const int c = platform::Random::Range(2, 6);
        star[0] = b == 0;
        star[1] = b == 1;
        star[c] = true;
    }
    std::vector<ChestValue> out;
    out.reserve(kChests);
    for (bool s : star) out.emplace_back(s, s ? 1 : platform::Random::Range(100, 200));
    return out;
}

void ChestScript::Start() {
    values = Draw(chestRoomEnter);
    if (ChestFill* bar = fill.get()) bar->StartInit();
    RefreshKeys();
}

void ChestScript::RefreshKeys() {
    // The icons show the keys held, never more.
    for (std::size_t i = 0; i < objKey.size(); ++i) setShown(objKey[i], static_cast<int>(i) < Values::key);
    setShown(haveObj, Values::key > 0);
    // The way out and the offer of keys appear when the keys have run out with chests still
    // closed. With a key in hand the player goes on opening, and after the last chest the visit
    // ends by itself.
    const bool stuck = Values::key <= 0 && ChestsLeft();
    setShown(objButtonExit, stuck);
    setShown(haveNotObj, stuck);
}

void ChestScript::Click2Key() {
    AdsScript::ShowReward("plus2Keys", [] {
        // The reward may arrive after the room is gone, so the callback looks the room up again
        // instead of holding on to this one.
        if (ChestScript* c = scr.get()) c->Keys2Added();
    });
}

void ChestScript::Keys2Added() {
    Values::key += 2;
    RefreshKeys();
    setShown(haveObj, true);
    setShown(haveNotObj, false);
    setShown(objButtonExit, false);
}

void ChestScript::CloseUnlocked() {
    setShown(objUnlockSkin, false);
    RefreshKeys();  // the room's own controls come back from under the display
    // Open does not end the visit when the last chest wins a skin, so that the display can be
    // seen; the visit ends here instead.
    if (!ChestsLeft()) FinishVisit(0.f);
    CheckNextObject();
    // After CheckNextObject, so the bar measures against the new target.
    if (ChestFill* bar = fill.get()) bar->StartInit();
}

void ChestScript::Exit() {
    // Shared with FinishVisit: however the visit ends, chestRoomEnter rises once, and with it the
    // choice of star places in Draw.
    if (finished_) return;
    finished_ = true;
    chestRoomEnter += 1;
}

void ChestScript::FinishVisit(float t) {
    if (finished_) return;
    finished_ = true;
    chestRoomEnter += 1;
    StandardAssets::SA::EndOption(t);
}

// ---- one chest -----------------------------------------------------------------------------------------
void ChestObject::Start() {
    if (!anim) anim = GetComponent<platform::Animator>();
    if (!col) col = GetComponent<platform::Collider>();
}

// Casts a ray from the camera through the pointer and asks whether this chest's collider is the
// first thing hit, so a chest behind another object is not picked. The 10 only sets a point to aim
// through; the direction is normalized before the cast.
bool ChestObject::UnderPointer(Vector2 screen) const {
    ChestScript* room = ChestScript::scr.get();
    platform::Camera* cam = room ? room->cam.get() : nullptr;
    const platform::Collider* c = col.get();
    if (!cam || !c || !c->enabled()) return false;
    const Vector3 origin = cam->transform()->position();
    const Vector3 through = cam->ScreenToWorldPoint(Vector3(screen, 10.f));
    const Vector3 d = through - origin;
    const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (len <= 0.f) return false;
    platform::RaycastHit hit;
    return platform::Physics::Raycast(origin, d / len, hit, cam->farClipPlane) && hit.collider.get() == c;
}

void ChestObject::Update() {
    if (opened_) return;
    using platform::Input;
    // A tap needs both press and release on this chest. A press that begins on the interface does
    // not count, even if it is released over the chest.
    if (Input::GetMouseButtonDown(0))
        pressed_ = !platform::EventSystem::IsPressOnInterface() &&
                   !platform::EventSystem::IsPointerOverGameObject() && UnderPointer(Input::mousePosition());
    if (!Input::GetMouseButtonUp(0)) return;
    const bool tap = pressed_ && UnderPointer(Input::mousePosition());
    pressed_ = false;
    if (tap && Values::key > 0) Open();
}

// Spends one key on the next drawn value. The conditions are checked again here because the room
// and its values are not looked at in Update, and nothing is spent unless all of them hold.
void ChestObject::Open() {
    ChestScript* room = ChestScript::scr.get();
    if (opened_ || !room || room->values.empty() || Values::key <= 0) return;
    opened_ = true;
    Values::key -= 1;
    if (platform::Collider* c = col.get()) c->setEnabled(false);
    if (platform::ParticleSystem* ps = psOpen.get()) ps->Play();

    // A copy, since the entry is erased below while the value is still needed.
    const ChestScript::ChestValue v = room->values.front();
    if (v.star) {
        if (GameObject* s = starObj.get()) {
            s->SetActive(true);
            // Detached with its world position kept, so the star no longer follows the chest as
            // the opening animation plays.
            s->transform()->SetParent(nullptr, true);
        }
        // Added before the target is checked below, so the star that completes the count unlocks
        // the skin at once: with needStar 3 and 2 held, this one does it.
        Values::star += v.count;
        if (ChestFill* bar = room->fill.get()) bar->StartInit();
    } else {
        CoinSpawner* spawner = CoinSpawner::scr.get();
        platform::Camera* cam = room->cam.get();
        const bool flying =
            spawner && cam && spawner->MoveAll(cam->WorldToScreenPoint(transform()->position()), v.count);
        // The coins are credited right away, whether or not they fly. The text is refreshed here
        // just when no flight started.
        Values::coins = StandardAssets::Saturate::Add(Values::coins, v.count);
        if (!flying)
            if (CoinText* t = CoinText::scr.get()) t->Refresh();
    }
    // Removed before RefreshKeys: otherwise the last chest, opened with the last key, would still
    // count as left and bring up the key offer.
    room->values.erase(room->values.begin());
    room->RefreshKeys();
    if (platform::Animator* a = anim.get()) a->Play("Open");

    const ChestScript::UnlockObjects* target = room->currentObject;
    if (target && Values::star >= target->needStar) {
        setShown(room->objUnlockSkin, true);
        if (ShowScript* won = room->showUnlocked.get()) won->Refresh(target->skinName);
        // The display stands alone: the key offer and the exit wait until it is closed.
        setShown(room->haveNotObj, false);
        setShown(room->objButtonExit, false);
        if (ShopScript* shop = ShopScript::scr.get())
            if (ShopScript::Skin* k = shop->GetSkin(target->skinName)) shop->UnlockSkin(*k, true, "chest");
        // The bar is not refilled here; it keeps the full target set above until CloseUnlocked
        // starts it again for the next skin.
        Values::star = 0;
    } else if (!room->ChestsLeft()) {
        room->FinishVisit(1.25f);
    }
}

// ---- the star bar ---------------------------------------------------------------------------------------
void ChestFill::StartInit() {
    // Turns the stars into a fraction of the target, 2 of 5 giving 0.4. Without a target, or with
    // a need of zero, the fraction is 0, which also avoids dividing by zero.
    const ChestScript* room = ChestScript::scr.get();
    const ChestScript::UnlockObjects* target = room ? room->currentObject : nullptr;
    SetFill(target && target->needStar > 0
                ? static_cast<float>(Values::star) / static_cast<float>(target->needStar)
                : 0.f);
}

void ChestFill::SetFill(float x) {
    const ChestScript* room = ChestScript::scr.get();
    const ChestScript::UnlockObjects* target = room ? room->currentObject : nullptr;
    if (platform::Text* t = txtStar.get())
        t->text = target ? std::to_string(Values::star) + "/" + std::to_string(target->needStar)
                         : std::to_string(Values::star);
    // Only the goal is set; Update moves the picture toward it.
    f = x;
}

void ChestFill::Update() {
    platform::Image* img = fill.get();
    if (!img || img->fillAmount() == f) return;
    const float now = img->fillAmount();
    // Covers a share of the remaining gap each frame, 12 percent at 0.02 seconds. The cap at 1
    // keeps a frame longer than a sixth of a second from overshooting.
    const float next = now + (f - now) * std::min(1.f, platform::Time::deltaTime() * 6.f);
    // The last sliver lands exactly, so the bar settles instead of creeping forever.
    img->setFillAmount(std::fabs(next - f) < 0.001f ? f : next);
}

// ---- idle variety ---------------------------------------------------------------------------------------
void AnimatorRandomChest::OnEnable() {
    // A random point in the idle loop, so chests enabled together do not move in step.
    start = platform::Random::Range(0.f, 1.f);
    if (platform::Animator* a = GetComponent<platform::Animator>()) a->Play("Idle", 0, start);
}

void AnimatorRandomChest::Plop() {
    if (platform::ParticleSystem* p = psPlop.get()) p->Play();
}

// ---- the door --------------------------------------------------------------------------------------------
bool ChestDoor::Due() const {
    // The test on every comes first and guards the remainder below against a zero divisor.
    if (!chest || every <= 0 || MapScript::levelActiv || !Values::levelCompleted.value_or(false))
        return false;
    // With every = 5 this holds at levels 5, 10 and 15. Level 0 is ruled out by hand, as its
    // remainder is 0 too.
    return Values::currentLevel > 0 && Values::currentLevel % every == 0;
}

void ChestDoor::Continue(float t) {
    // When the room does not open, the win panel's usual ending runs. When it does, EndOption is
    // left to the room's FinishVisit.
    ChestScript* room = chest.get();
    // The skin panel closes first as usual; the room opens from the win panel itself.
    if (!room || StandardAssets::SA::SkinPanelOpen() || opened_ || !Due()) {
        StandardAssets::SA::EndOption(t);
        return;
    }
    opened_ = true;
    // Registers the room and picks its target before it is shown, since the star bar reads both
    // through scr when Start fills it.
    room->Init();
    room->CheckNextObject();
    room->Open();
}
