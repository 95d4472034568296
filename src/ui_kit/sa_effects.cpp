/*
 * Runs the confetti pool and the developer keys. Init fills the pool with inactive pieces; Update
 * then wakes one per interval, moves the active ones down and puts each back to sleep at the top
 * once it has left the area. Pieces are therefore reused, not created, while the shower runs. The
 * screenshot component keeps a single owner across scene loads through a static flag, and only
 * that owner reacts to keys.
 */
#include "ui_kit/sa_effects.h"

#include <filesystem>

#include "platform/device.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/storage.h"
#include "platform/time.h"

using platform::field;
using platform::Random;

namespace StandardAssets {

BRAVADA_COMPONENT_NAMED(SA_Confetti, "SA_Confetti", field("prefConfetti", &SA_Confetti::prefConfetti),
                        field("rt", &SA_Confetti::rt), field("spawnTime", &SA_Confetti::spawnTime),
                        field("minSize", &SA_Confetti::minSize), field("maxSize", &SA_Confetti::maxSize),
                        field("minDownSpeed", &SA_Confetti::minDownSpeed),
                        field("maxDownSpeed", &SA_Confetti::maxDownSpeed),
                        field("minRotateSpeed", &SA_Confetti::minRotateSpeed),
                        field("maxRotateSpeed", &SA_Confetti::maxRotateSpeed),
                        field("conCol", &SA_Confetti::conCol),
                        platform::operation("Init", &SA_Confetti::Init));
BRAVADA_COMPONENT_NAMED(SA_Screenshots, "SA_Screenshots");

// ---- confetti -------------------------------------------------------------------------------------------
float SA_Confetti::RandomX() const {
    // Positions are centred on x = 0, so a 1000-wide area gives -500 to 500. Without an area this
    // is 0.
    const float w = rt ? rt->rect().width : 0.f;
    return Random::Range(-w / 2.f, w / 2.f);
}

// Builds the pool. It registers the instance even when a reference is missing, but in that case
// leaves the existing pool alone.
void SA_Confetti::Init() {
    scr = this;
    if (!rt || !prefConfetti || conCol.empty()) {
        platform::log::error("SA: the confetti needs its area, its piece template and colours");
        return;
    }
    // A new level builds a new pool; pieces of an earlier one go.
    for (auto& c : confettis)
        if (c.tr) platform::Destroy(c.tr->gameObject());
    confettis.clear();
    confettis.reserve(poolSize);
    const float h = rt->rect().height;
    for (int i = 0; i < poolSize; ++i) {
        platform::Vector2 pos(RandomX(), 0.f);
        // The bound is size() itself, so this relies on the int form of Range never returning its
        // upper limit.
        const platform::Color col =
            conCol[static_cast<std::size_t>(Random::Range(0, static_cast<int>(conCol.size())))];
        // Pieces start at y = 0 and are recycled below -h, one area height further down.
        CreatePiece(pos, col, -h);
    }
}

void SA_Confetti::CreatePiece(platform::Vector2 pos, platform::Color color, float despawnY) {
    platform::GameObject* g = platform::Instantiate(prefConfetti.get(), transform());
    Confetti c;
    c.tr = g->transform();
    c.rTr = g->GetComponent<platform::RectTransform>();
    if (auto* img = g->GetComponent<platform::Image>()) img->color = color;
    c.pos = pos;
    if (auto* r = c.rTr.get()) {
        r->setAnchoredPosition(pos);
        const float a = static_cast<float>(Random::Range(minSize, maxSize));
        r->sizeDelta = {a, a};
    }
    // Negative because pieces fall towards smaller y: the default speeds 2 and 4 give bounds of
    // -200 and -400 units per second.
    c.downSpeed = static_cast<float>(Random::Range(-100 * minDownSpeed, -100 * maxDownSpeed));
    // With the defaults 1 and 3 the bounds are -50 and 150 for each axis. The same vector serves
    // as the starting angles and, in Update, as the turn per second.
    c.rotate = {static_cast<float>(Random::Range(-50 * minRotateSpeed, 50 * maxRotateSpeed)),
                static_cast<float>(Random::Range(-50 * minRotateSpeed, 50 * maxRotateSpeed)),
                static_cast<float>(Random::Range(-50 * minRotateSpeed, 50 * maxRotateSpeed))};
    g->transform()->setLocalEulerAngles(c.rotate);
    c.despawnY = despawnY;
    // Pieces wait inactive until Update's spawn timer reaches them.
    g->SetActive(false);
    confettis.push_back(c);
}

void SA_Confetti::Update() {
    const float dt = platform::Time::deltaTime();
    for (auto& c : confettis) {
        platform::Transform* tr = c.tr.get();
        // Skips sleeping pieces as well as those whose object is gone.
        if (!tr || !tr->gameObject()->activeSelf()) continue;
        c.pos.y += c.downSpeed * dt;
        if (c.rTr) c.rTr->setAnchoredPosition(c.pos);
        tr->Rotate(c.rotate * dt);
        // At -300 units per second, a piece in an area 1200 high gets here after about 4 seconds.
        // It keeps its colour, size and speed, and only x is drawn anew.
        if (c.pos.y < c.despawnY) {
            c.pos = {RandomX(), 0.f};
            if (c.rTr) c.rTr->setAnchoredPosition(c.pos);
            tr->gameObject()->SetActive(false);
        }
    }
    // Also protects the modulo below from a zero divisor.
    if (confettis.empty()) return;
    t += dt;
    if (t >= spawnTime) {
        t = 0.f;
        // Pieces are woken in turn: with 50 in the pool and 0.1 seconds between spawns, the same
        // one comes up again after about 5 seconds.
        auto& c = confettis[static_cast<std::size_t>(index) % confettis.size()];
        if (c.tr) c.tr->gameObject()->SetActive(true);
        ++index;
    }
}

void SA_Confetti::OnDestroy() {
    // Clears the registration only if it is still this object's, so a newer instance stays
    // registered.
    if (scr.get() == this) scr = nullptr;
}

// ---- screenshots ------------------------------------------------------------------------------------------
void SA_Screenshots::Awake() {
    // A duplicate removes only its own component. Its owner_ stays false, so its OnDestroy does
    // not clear the first one's flag.
    if (bl_exists) {
        platform::Destroy(this);
        return;
    }
    bl_exists = true;
    owner_ = true;
    platform::DontDestroyOnLoad(gameObject());
}

void SA_Screenshots::OnDestroy() {
    if (owner_) bl_exists = false;
}

void SA_Screenshots::Update() {
    // Developer aids, with the developer keys only; the pause has a key of its own, since F starts
    // the level.
    if (!owner_ || !platform::Input::developerKeys()) return;
    // Any time scale other than 1 returns to 1, so slow motion is ended by the first press and
    // paused by the second.
    if (platform::Input::GetKeyDown("p"))
        platform::Time::setTimeScale(platform::Time::timeScale() != 1.f ? 1.f : 0.f);
    if (platform::Input::GetKeyDown("s")) {
        const std::string folder = platform::storage::persistentDataPath() + "/SA/Screenshots/";
        platform::storage::createDirectories(folder);
        // The name is rebuilt from s on each call, which lets the loop below step on. If _0 and _1
        // exist, the shot becomes _2 and s ends at 3.
        auto file = [&] {
            return folder + platform::Device::productName() + "_" + std::to_string(s) + ".png";
        };
        while (platform::storage::exists(file())) ++s;
        platform::Device::CaptureScreenshot(file());
        ++s;
    }
}

}  // namespace StandardAssets
