/*
 * Builds a pool of hidden coin icons once, then sends some of them along a curve into the coin
 * counter for each gain. MoveAll picks how many fly and starts one staggered WaitFor per icon,
 * which hands the icon its label through CoinMover::MoveTo. CoinMover::Update then flies it and
 * writes that label on landing. Labels are worked out from the balance at the moment MoveAll runs.
 */
#include "meta/coin_flight.h"

#include <algorithm>

#include "meta/coin_text.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "state/values.h"

using platform::field;
using platform::Vector2;
using platform::Vector3;
using StandardAssets::Values;

BRAVADA_COMPONENT(CoinMover, field("cashWidth", &CoinMover::cashWidth),
                  field("ankommzeit", &CoinMover::ankommzeit));
BRAVADA_COMPONENT(CoinSpawner, field("prefCash", &CoinSpawner::prefCash),
                  field("trParent", &CoinSpawner::trParent), field("maxTime", &CoinSpawner::maxTime),
                  field("cashAmount", &CoinSpawner::cashAmount));

// ---- the flight ---------------------------------------------------------------------------------------
int CoinSpawner::IconsFor(int value, int available) {
    // The floor is applied last, so a gain of 2 still gives 5 icons, and so would a pool of 3.
    // MoveAll therefore caps the result by the pool size again before indexing.
    return std::clamp(std::min(value, available), 5, 20);
}

int CoinSpawner::LabelFor(int i, int k, int value, int oldBalance) {
    // The last icon takes the exact integer sum, free of float rounding. With k 5, value 100 and
    // balance 40, icon 0 shows 40, icon 2 shows 80 and icon 4 shows 140.
    if (i == k - 1) return value + oldBalance;
    return static_cast<int>(static_cast<float>(i) / static_cast<float>(k) * static_cast<float>(value) +
                            static_cast<float>(oldBalance));
}

void CoinSpawner::Awake() {
    if (scr) {
        // The flight lives for the whole process; a reloaded scene's copy stands down.
        gameObject()->SetActive(false);
        return;
    }
    scr = this;
    platform::DontDestroyOnLoad(transform()->root()->gameObject());
    SpawnCash();
}

void CoinSpawner::OnDestroy() {
    // The check keeps a copy that stood down from clearing the live spawner.
    if (scr.get() == this) scr = nullptr;
}

void CoinSpawner::SpawnCash() {
    const platform::GameObject* tpl = prefCash.get();
    platform::Transform* parent = trParent ? trParent.get() : transform();
    if (!tpl) return;
    cashs.reserve(static_cast<std::size_t>(cashAmount));
    cashsCM.reserve(static_cast<std::size_t>(cashAmount));
    for (int i = 0; i < cashAmount; ++i) {
        platform::GameObject* icon = platform::Instantiate(tpl, parent);
        icon->transform()->setLocalScale(Vector3(1.f));
        CoinMover* m = icon->GetComponent<CoinMover>();
        // cashs and cashsCM stay index for index, so a template without a mover gets one here.
        if (!m) m = icon->AddComponent<CoinMover>();
        icon->SetActive(false);
        cashs.push_back(icon);
        cashsCM.push_back(m);
    }
}

bool CoinSpawner::MoveAll(const Vector3& startPos, int value) {
    const int k =
        std::min(IconsFor(value, static_cast<int>(cashsCM.size())), static_cast<int>(cashsCM.size()));
    for (int i = 0; i < k; ++i) {
        const int label = LabelFor(i, k, value, Values::coins);
        // The gap depends on cashAmount, not on k: with the defaults it is 1.75 / 50 = 0.035 s, so
        // the last of 20 icons leaves after 0.665 s.
        StartCoroutine(WaitFor(maxTime / static_cast<float>(cashAmount) * static_cast<float>(i),
                               cashsCM[static_cast<std::size_t>(i)], startPos, std::to_string(label),
                               i == k - 1));
    }
    return k > 0;
}

// Parameters are taken by value because the routine outlives the loop pass in MoveAll that made
// them.
platform::Routine CoinSpawner::WaitFor(float waitTime, platform::Ref<CoinMover> c, Vector3 startPos,
                                       std::string s, bool isLast) {
    co_await platform::WaitForSecondsRealtime{waitTime};
    if (CoinMover* m = c.get()) m->MoveTo(startPos, s, isLast);
}

void CoinMover::MoveTo(const Vector3& startPos, const std::string& s, bool isLast) {
    if (!tr) tr = transform();
    move = true;
    str = s;
    last = isLast;
    point[0] = Vector2(startPos.x, startPos.y);
    if (CoinText* ct = CoinText::scr.get(); ct && ct->trEnd) {
        const Vector3 e = ct->trEnd->position();
        point[2] = Vector2(e.x, e.y);
    } else {
        // Without a counter the icon bends sideways and comes back to where it started.
        point[2] = point[0];
    }
    const int side = platform::Random::Range(0, 2);
    const float offset = platform::Random::Range(0.f, cashWidth);
    point[1] = (point[0] + point[2]) * 0.5f + Vector2(side == 1 ? offset : -offset, 0.f);
    tr->setPosition(Vector3(point[0].x, point[0].y, 0.f));
    gameObject()->SetActive(true);
}

void CoinMover::Update() {
    if (!move) return;
    count += platform::Time::deltaTime() / ankommzeit;
    const float t = platform::math::Clamp01(count);
    // Two blends of neighbouring points, blended again, give a quadratic curve: at t 0.5 the icon
    // is at a quarter start, half bend, quarter end. m1 and m2 are shared by all movers but
    // rewritten before each use.
    m1 = point[0] + (point[1] - point[0]) * t;
    m2 = point[1] + (point[2] - point[1]) * t;
    const Vector2 p = m1 + (m2 - m1) * t;
    if (platform::Transform* x = tr.get()) x->setPosition(Vector3(p.x, p.y, 0.f));
    if (count < 1.f) return;
    move = false;
    count = 0.f;
    gameObject()->SetActive(false);
    if (CoinText* ct = CoinText::scr.get()) {
        if (platform::Text* txt = ct->txt.get()) txt->text = str;
        // The last landing replaces its label with the balance as it stands now.
        if (last) ct->Refresh();
    }
}
