/*
 * Writes the coin balance into the counter's text and publishes the live counter through scr,
 * where flying coins look it up.
 */
#include "meta/coin_text.h"

#include <string>

#include "state/config.h"
#include "state/values.h"

using platform::field;

BRAVADA_COMPONENT(CoinText, field("txt", &CoinText::txt), field("trEnd", &CoinText::trEnd));
BRAVADA_COMPONENT(CoinBar);

void CoinText::Start() {
    scr = this;
    if (!txt) txt = GetComponent<platform::Text>();
    Refresh();
}

void CoinText::OnDestroy() {
    if (scr.get() == this) scr = nullptr;
}

void CoinText::Refresh() {
    if (platform::Text* t = txt.get()) t->text = std::to_string(StandardAssets::Values::coins);
}

void CoinBar::OnEnable() {
    // Checked on each enable, so with coinOn false the bar hides itself again.
    gameObject()->SetActive(StandardAssets::Config::GameSettings::coinOn);
}
