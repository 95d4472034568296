/*
 * Brings interface elements on screen by scaling or fading them, alone or group after group. A
 * scaling item notes its authored size in Awake, is reset in OnEnable and is moved by LateUpdate
 * until it reaches its goal, so switching an object off and on replays its entrance. The list
 * builds on this: it switches its groups off, then on again, at intervals or all at once. Scale
 * movements step with Approach and end a phase when Reached holds. AnimationPopup steps on game
 * time, CharAnimationPopup and ImageFadeIn on unscaled time.
 */
#include "ui_kit/popups.h"

#include <algorithm>

#include "frame/flow.h"
#include "platform/log.h"
#include "platform/math.h"
#include "platform/render.h"
#include "state/config.h"

using platform::field;
using platform::operation;
using platform::Vector3;

namespace StandardAssets {

BRAVADA_COMPONENT(AnimationPopup, field("scaleUpScaling", &AnimationPopup::scaleUpScaling),
                  field("scaleDownScaling", &AnimationPopup::scaleDownScaling),
                  field("scaleSpeed", &AnimationPopup::scaleSpeed), field("speed", &AnimationPopup::speed),
                  field("scaleup", &AnimationPopup::scaleup), operation("WaitEnd", &AnimationPopup::WaitEnd));
BRAVADA_COMPONENT(AnimationPopupList, field("parentList", &AnimationPopupList::parentList),
                  field("speed", &AnimationPopupList::speed),
                  field("endPanel", &AnimationPopupList::endPanel),
                  operation("Init", &AnimationPopupList::Init),
                  operation("ActivateAll", &AnimationPopupList::ActivateAll),
                  operation("ActivateElement", &AnimationPopupList::ActivateElement));
BRAVADA_COMPONENT(CharAnimationPopup, field("ownSpeed", &CharAnimationPopup::ownSpeed),
                  field("speed", &CharAnimationPopup::speed));
BRAVADA_COMPONENT(ImageFadeIn);

std::vector<platform::FieldInfo<AnimationPopupList::Child>> AnimationPopupList::Child::bravadaFields() {
    return {field("childElement", &Child::childElement)};
}
std::vector<platform::FieldInfo<AnimationPopupList::Parent>> AnimationPopupList::Parent::bravadaFields() {
    return {field("childList", &Parent::childList)};
}

// Moves a share of the gap, then a fixed distance. The share alone would only shrink the gap; the
// fixed step closes it, and min stops a long frame from overshooting. Along one axis from 0 to 1
// with dt * rate = 0.1, the first frame goes to 0.1 and then 0.2, the second to 0.28 and then
// 0.38.
Vector3 Approach(const Vector3& current, const Vector3& target, float dt, float rate) {
    const Vector3 eased = current + (target - current) * std::min(1.f, dt * rate);
    return platform::math::MoveTowards(eased, target, dt * rate);
}

bool Reached(const Vector3& a, const Vector3& b) {
    return platform::math::Distance(a, b) < 0.00001f;
}

// ---- pop and pulse ---------------------------------------------------------------------------------------
void AnimationPopup::Awake() {
    tr = transform();
    // Must be read before OnEnable sets the scale to zero, since the pop and pulse targets are
    // multiples of it.
    currentScale = transform()->localScale();
}

void AnimationPopup::OnEnable() {
    startAnimation = true;
    up = 0;
    if (platform::Transform* t = tr.get()) t->setLocalScale(Vector3(0.f));
}

void AnimationPopup::LateUpdate() {
    const float dt = platform::Time::deltaTime();
    Pop(dt);
    // The pulse is optional: it needs scaleup, and startScale, which Pop sets when it finishes.
    if (startScale && scaleup) Pulse(dt);
}

void AnimationPopup::Pop(float dt) {
    platform::Transform* t = tr.get();
    if (!startAnimation || !t) return;
    // Three stages, counted by up, each lasting until its target is reached. With scaleUpScaling
    // 1.2 and scaleDownScaling 0.9, an item of scale 1 goes from 0 to 1.2, back to 0.9 and then to
    // 1.
    const Vector3 target = up == 0   ? currentScale * scaleUpScaling
                           : up == 1 ? currentScale * scaleDownScaling
                                     : currentScale;
    t->setLocalScale(Approach(t->localScale(), target, dt, scaleSpeed));
    if (!Reached(t->localScale(), target)) return;
    if (up < 2) {
        ++up;
        return;
    }
    startAnimation = false;
    up = 1;
    wait = true;
    startScale = true;
    // Invoke counts game time, so the factor makes the pause 0.75 real seconds: at half speed it
    // waits 0.375 game seconds. Pulse holds still while wait is set.
    Invoke(&AnimationPopup::WaitEnd, 0.75f * platform::Time::timeScale());
}

void AnimationPopup::Pulse(float dt) {
    platform::Transform* t = tr.get();
    if (wait || !t) return;
    const float rate = Config::AnimationSettings::popupSpeed * speed;
    const Vector3 target =
        down2 ? currentScale * Config::AnimationSettings::animationPopupScaleUp : currentScale;
    t->setLocalScale(Approach(t->localScale(), target, dt, rate));
    if (!Reached(t->localScale(), target)) return;
    // down2 gives the direction: true grows the item, false returns it to the authored size.
    if (down2) {
        down2 = false;
        return;
    }
    down2 = true;
    // Counts the returns to the authored size: after the second, the pulse rests before the next
    // pair.
    if (++xy == 2) {
        xy = 0;
        wait = true;
        Invoke(&AnimationPopup::WaitEnd, 0.75f * platform::Time::timeScale());
    }
}

// ---- the list ---------------------------------------------------------------------------------------------
void AnimationPopupList::Init() {
    // Switching off first makes the later activation trigger OnEnable, and with it the items'
    // entrances, even for objects left active in the scene.
    DisableAllChildren();
    currentIndex = 0;
    if (Config::AnimationSettings::animationPopupListActive)
        QueueNext();
    else
        ActivateAll();
}

void AnimationPopupList::DisableAllChildren() {
    for (const Child& c : parentList.childList)
        for (const auto& r : c.childElement)
            if (platform::GameObject* g = r.get()) g->SetActive(false);
}

namespace {
void activateGroup(const AnimationPopupList::Child& c) {
    for (const auto& r : c.childElement) {
        if (platform::GameObject* g = r.get())
            g->SetActive(true);
        else
            platform::log::warning("SA: AnimationPopupList - Null GameObject");
    }
}
}  // namespace

void AnimationPopupList::ActivateAll() {
    for (const Child& c : parentList.childList) activateGroup(c);
}

void AnimationPopupList::QueueNext() {
    Invoke(&AnimationPopupList::ActivateElement, Config::AnimationSettings::popupListSpeed * speed);
}

void AnimationPopupList::ActivateElement() {
    // This ends the chain: with three groups the calls find index 0, 1 and 2, and the fourth finds
    // 3 and schedules nothing more.
    if (currentIndex < 0 || currentIndex >= static_cast<int>(parentList.childList.size())) return;
    const Child& group = parentList.childList[static_cast<std::size_t>(currentIndex)];
    ++currentIndex;
    activateGroup(group);
    // On an end panel the next interval starts only once the pending operations are down to zero;
    // WaitFor looks each frame and then schedules this method again.
    if (endPanel) {
        StartCoroutine(WaitFor());
        return;
    }
    // Scaled by the time scale: a steady beat in real time, even in slow motion.
    Invoke(&AnimationPopupList::ActivateElement,
           Config::AnimationSettings::popupListSpeed * speed * platform::Time::timeScale());
}

platform::Routine AnimationPopupList::WaitFor() {
    while (SA::EndPanelOperations() != 0) co_await platform::NextFrame{};
    Invoke(&AnimationPopupList::ActivateElement, Config::AnimationSettings::popupListSpeed * speed);
}

// ---- single items -----------------------------------------------------------------------------------------
void CharAnimationPopup::Awake() {
    tr = transform();
    currentScale = transform()->localScale();
}

void CharAnimationPopup::OnEnable() {
    startAnimation = true;
    animationUp = true;
    if (platform::Transform* t = tr.get()) t->setLocalScale(Vector3(0.f));
    // A fade has no motion of its own: the item stands at its size at once, and its group (when
    // it has one) fades it in.
    if (Config::AnimationSettings::animationStyle == AnimationStyle::Fade) {
        if (platform::Transform* t = tr.get()) t->setLocalScale(currentScale);
        if (auto* g = GetComponent<platform::CanvasGroup>()) g->alpha = 0.f;
    }
}

void CharAnimationPopup::LateUpdate() {
    platform::Transform* t = tr.get();
    if (!startAnimation || !t) return;
    // Unscaled time lets these items appear while the game is slowed or paused.
    const float dt = platform::Time::unscaledDeltaTime();
    const float popupSpeed = Config::AnimationSettings::popupSpeed;
    switch (Config::AnimationSettings::animationStyle) {
        case AnimationStyle::Popup: {
            const Vector3 target =
                animationUp ? currentScale * Config::AnimationSettings::animationPopupScaleUp : currentScale;
            t->setLocalScale(Approach(t->localScale(), target, dt, popupSpeed));
            if (!Reached(t->localScale(), target)) break;
            // The first arrival is at the animationPopupScaleUp size and turns the movement round;
            // the second, at the authored size, ends it and resets the direction.
            if (animationUp) {
                animationUp = false;
            } else {
                startAnimation = false;
                animationUp = true;
            }
            break;
        }
        case AnimationStyle::PopupUpOnly: {
            if (!animationUp) break;
            t->setLocalScale(Approach(t->localScale(), currentScale, dt, ownSpeed ? speed : popupSpeed));
            if (Reached(t->localScale(), currentScale)) startAnimation = false;
            break;
        }
        case AnimationStyle::Fade: {
            auto* g = GetComponent<platform::CanvasGroup>();
            // Without a group there is nothing to fade, and OnEnable has already given the item
            // its full size.
            if (!g) {
                startAnimation = false;
                break;
            }
            // fadeInSpeed is opacity per second: at 2 the item is fully visible after half a
            // second.
            g->alpha =
                platform::math::MoveTowards(g->alpha, 1.f, Config::AnimationSettings::fadeInSpeed * dt);
            if (g->alpha >= 1.f) startAnimation = false;
            break;
        }
    }
}

// ---- fade-in ----------------------------------------------------------------------------------------------
void ImageFadeIn::Awake() {
    canvasGroup = GetComponent<platform::CanvasGroup>();
    if (auto* rt = GetComponent<platform::RectTransform>())
        rt->sizeDelta = platform::Vector2(static_cast<float>(platform::Screen::width()),
                                          static_cast<float>(platform::Screen::height()));
}

void ImageFadeIn::OnEnable() {
    // With the setting off, the group keeps its opacity and no fade is started.
    if (!Config::AnimationSettings::animationFadeInOn) return;
    if (platform::CanvasGroup* g = canvasGroup.get()) g->alpha = 0.f;
    animationStart = true;
}

void ImageFadeIn::LateUpdate() {
    platform::CanvasGroup* g = canvasGroup.get();
    if (!animationStart || !g) return;
    g->alpha = platform::math::MoveTowards(
        g->alpha, 1.f, Config::AnimationSettings::fadeInSpeed * platform::Time::unscaledDeltaTime());
    if (g->alpha >= 1.f) animationStart = false;
}

}  // namespace StandardAssets
