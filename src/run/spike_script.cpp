/*
 * Watches the crowd's front each frame and springs the trap once, then disables itself and leaves
 * Delay to follow.
 */
#include "run/spike_script.h"

#include "platform/resources.h"
#include "run/player_script.h"

using platform::field;

BRAVADA_COMPONENT(SpikeScript, field("dist", &SpikeScript::dist), field("animName", &SpikeScript::animName),
                  platform::operation("Delay", &SpikeScript::Delay));

void SpikeScript::Awake() {
    anim_ = GetComponent<platform::Animator>();
}

void SpikeScript::Update() {
    // Until a crowd root exists the trap just waits. With `dist` at 12.5 and the front at z 40, a
    // trap at 52 springs.
    PlayerScript* p = PlayerScript::scr.get();
    if (!p) return;
    // Also springs when the crowd is already past it.
    if (transform()->position().z - p->maxZ > dist) return;
    Invoke(&SpikeScript::Delay, 1.f);
    if (platform::Animator* a = anim_.get()) a->Play(animName);
    setEnabled(false);
}

void SpikeScript::Delay() {
    if (PlayerScript* p = PlayerScript::scr.get()) p->tutDone = true;
}
