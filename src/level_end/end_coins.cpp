/*
 * Works out the coin reward of a won level and writes it, with its multiplier, to the win screen.
 * Calc runs each time the object is enabled and keeps the result in `c`, so the meter's multiplier
 * and the run's coin count must be settled before then.
 */
#include "level_end/end_coins.h"

#include <algorithm>
#include <limits>

#include "level_end/meter_script.h"
#include "platform/resources.h"
#include "run/coin_in_game.h"
#include "state/number_text.h"
#include "state/values.h"

using platform::field;
using StandardAssets::Values;

BRAVADA_COMPONENT(EndCoins, field("txtMulti", &EndCoins::txtMulti),
                  field("txtAllCoins", &EndCoins::txtAllCoins));

// ---- the reward ---------------------------------------------------------------------------------------
float EndCoins::TotalMulti(float meterMulti, int moneyLevel) {
    // Each upgrade level adds a tenth: a meter of 2 at level 3 gives 2 * 1.3 = 2.6.
    return meterMulti * (static_cast<float>(moneyLevel) * 0.1f + 1.f);
}

int EndCoins::Reward(float totalMulti, int collected) {
    // 2^31 and beyond do not fit an int: the reward stops at the largest one.
    const float r = totalMulti * static_cast<float>(collected);
    if (r >= 2147483648.f) return std::numeric_limits<int>::max();
    // The fraction is cut off, not rounded: 2.6 * 7 = 18.2 pays 18.
    return static_cast<int>(r);
}

void EndCoins::Awake() {
    scr = this;
}

void EndCoins::OnEnable() {
    Calc();
}

void EndCoins::OnDestroy() {
    if (scr.get() == this) scr = nullptr;
}

void EndCoins::Calc() {
    const float m = TotalMulti(MeterPart::multi, Values::upgradeMoney);
    if (platform::Text* t = txtMulti.get()) {
        std::string label = StandardAssets::NumberText::F1(m);
        label.insert(label.begin(), 'X');
        t->text = std::move(label);
    }
    const CoinInGame* coins = CoinInGame::scr.get();
    // Without a run counter the reward is 0.
    c = Reward(m, coins ? coins->collectedCoins : 0);
    if (platform::Text* t = txtAllCoins.get()) t->text = std::to_string(c);
}
