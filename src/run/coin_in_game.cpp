/*
 * Counts collected coins, writes the total to the text and replays the bounce animation on the
 * parent, whose animator stays off until the first coin.
 */
#include "run/coin_in_game.h"

#include <string>

#include "platform/resources.h"

using platform::field;

BRAVADA_COMPONENT(CoinInGame, field("collectedCoins", &CoinInGame::collectedCoins),
                  field("txt", &CoinInGame::txt));

namespace {
const int kBounce = platform::Animator::StringToHash("Bounce");
}

void CoinInGame::Start() {
    claim();
    // Nothing bounces before the first coin.
    if (platform::Transform* parent = transform()->parent())
        anim = parent->gameObject()->GetComponent<platform::Animator>();
    if (platform::Animator* a = anim.get()) a->setEnabled(false);
}

void CoinInGame::CollectCoin() {
    platform::Animator* a = anim.get();
    if (a) a->setEnabled(true);
    ++collectedCoins;
    if (platform::Text* t = txt.get()) t->text = std::to_string(collectedCoins);
    // Time 0 restarts the bounce even if the last coin's is still running.
    if (a) a->Play(kBounce, 0, 0.f);
}
