/*
 * Writes a number into a text label; Init claims the shared instance, shows 1 and leaves the
 * object hidden.
 */
#include "run/woman_count.h"

#include <string>

#include "platform/resources.h"

using platform::field;

BRAVADA_COMPONENT(WomanCount, field("txt", &WomanCount::txt), platform::operation("Init", &WomanCount::Init));

void WomanCount::Init() {
    claim();
    Refresh(1);
    gameObject()->SetActive(false);
}

void WomanCount::Refresh(int c) {
    if (platform::Text* t = txt.get()) t->text = std::to_string(c);
}
