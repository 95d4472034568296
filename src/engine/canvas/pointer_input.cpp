// The pointer input module: turns the primary pointer into down, up, click and drag events on the
// interface element under it.
#include "engine/canvas/canvas_system.h"
#include "platform/input.h"

namespace platform {
namespace {
template <class I>
bool hasHandler(const GameObject* g) {
    for (auto& c : g->components())
        if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && b->isActiveAndEnabled() && dynamic_cast<I*>(b))
            return true;
    return false;
}

// The first object from g up through its parents with a live handler of that kind.
template <class I>
GameObject* handlerObject(GameObject* g) {
    for (Transform* t = g ? g->transform() : nullptr; t; t = t->parent())
        if (hasHandler<I>(t->gameObject())) return t->gameObject();
    return nullptr;
}

// Calls every live handler of that kind on g. Handlers may switch each other off or destroy objects,
// so each is looked up again by handle before its call.
template <class I, class Call>
bool execute(GameObject* g, std::vector<Ref<Component>>& scratch, Call call) {
    if (!g) return false;
    scratch.clear();
    for (auto& c : g->components())
        if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && b->isActiveAndEnabled() && dynamic_cast<I*>(b))
            scratch.emplace_back(b);
    bool any = false;
    for (std::size_t i = 0; i < scratch.size(); ++i) {
        auto* b = dynamic_cast<Behaviour*>(scratch[i].get());
        if (!b || !b->isActiveAndEnabled()) continue;
        call(*dynamic_cast<I*>(b));
        any = true;
    }
    return any;
}

template <class I, class Call>
GameObject* executeHierarchy(GameObject* start, std::vector<Ref<Component>>& scratch, Call call) {
    GameObject* g = handlerObject<I>(start);
    return g && execute<I>(g, scratch, call) ? g : nullptr;
}

std::vector<Ref<Component>>& scratchList() {
    static std::vector<Ref<Component>> s;
    return s;
}
}  // namespace

void CanvasSystem::dispatchPointerEvents() {
    const bool down = Input::GetMouseButtonDown(0);
    const bool up = Input::GetMouseButtonUp(0);
    const Vector2 pos = Input::mousePosition();
    auto& scratch = scratchList();
    // A press released last frame is over; its verdict goes with it.
    if (!pressing_) pressOnInterface_ = false;
    auto event = [&](GameObject* over) {
        PointerEventData e;
        e.position = pos;
        e.delta = pos - lastPosition_;
        e.pressPosition = pressPosition_;
        e.pointerCurrentRaycast = over;
        e.pointerPress = press_.get();
        e.pointerDrag = drag_.get();
        e.dragging = dragging_;
        e.eligibleForClick = eligibleForClick_;
        return e;
    };

    if (down) {
        if (pressing_) {
            // A press without a release we saw: close the old one without a click.
            PointerEventData e = event(nullptr);
            execute<IPointerUpHandler>(press_.get(), scratch,
                                       [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
            if (dragging_)
                execute<IEndDragHandler>(drag_.get(), scratch, [&](IEndDragHandler& h) { h.OnEndDrag(e); });
        }
        GameObject* hit = raycastTop(pos);
        pressOnInterface_ = hit != nullptr;
        pressing_ = true;
        dragging_ = false;
        eligibleForClick_ = true;
        pressPosition_ = lastPosition_ = pos;
        press_.reset();
        drag_.reset();
        PointerEventData e = event(hit);
        GameObject* taken = executeHierarchy<IPointerDownHandler>(
            hit, scratch, [&](IPointerDownHandler& h) { h.OnPointerDown(e); });
        // Without a down handler the click handler takes the press, so a click still follows.
        if (!taken) taken = handlerObject<IPointerClickHandler>(hit);
        press_ = taken;
        drag_ = handlerObject<IDragHandler>(hit);
        if (GameObject* d = drag_.get()) {
            PointerEventData de = event(hit);
            execute<IInitializePotentialDragHandler>(
                d, scratch, [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(de); });
        }
    } else if (pressing_ && (Input::GetMouseButton(0) || up)) {
        GameObject* d = drag_.get();
        if (d && !dragging_ && math::Distance(pos, pressPosition_) >= static_cast<float>(dragThreshold)) {
            PointerEventData e = event(nullptr);
            e.dragging = true;
            execute<IBeginDragHandler>(d, scratch, [&](IBeginDragHandler& h) { h.OnBeginDrag(e); });
            dragging_ = true;
            // A drag owned by another object (a scroll view under a button) ends the press: no click.
            if (press_.get() != d) {
                if (GameObject* p = press_.get())
                    execute<IPointerUpHandler>(p, scratch, [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
                eligibleForClick_ = false;
                press_.reset();
            }
        }
        if (dragging_ && pos != lastPosition_) {
            if (GameObject* dd = drag_.get()) {
                PointerEventData e = event(nullptr);
                execute<IDragHandler>(dd, scratch, [&](IDragHandler& h) { h.OnDrag(e); });
            }
        }
        lastPosition_ = pos;
    }

    if (up && pressing_) {
        GameObject* hit = raycastTop(pos);
        PointerEventData e = event(hit);
        GameObject* p = press_.get();
        if (p) execute<IPointerUpHandler>(p, scratch, [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
        // The click goes to the object that took the press, only if the release is over it too.
        GameObject* clickTarget = handlerObject<IPointerClickHandler>(hit);
        p = press_.get();
        if (p && p == clickTarget && eligibleForClick_) {
            e.clickCount = 1;
            execute<IPointerClickHandler>(p, scratch, [&](IPointerClickHandler& h) { h.OnPointerClick(e); });
        }
        if (dragging_)
            if (GameObject* d = drag_.get())
                execute<IEndDragHandler>(d, scratch, [&](IEndDragHandler& h) { h.OnEndDrag(e); });
        pressing_ = dragging_ = eligibleForClick_ = false;
        press_.reset();
        drag_.reset();
    }
}

}  // namespace platform
