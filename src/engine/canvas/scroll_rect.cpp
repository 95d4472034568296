// Scroll views: dragging, inertia and the elastic spring back inside the viewport.
#include <cmath>
#include <limits>

#include "platform/canvas.h"
#include "platform/time.h"

namespace platform {
namespace {
struct Bounds2 {
    Vector2 min{0.f}, max{0.f};
    Vector2 size() const { return max - min; }
    Vector2 center() const { return (min + max) * 0.5f; }
};

// Maps how far the content is pulled past an edge to how far it may show past it. The result keeps
// the sign of the pull and approaches viewSize without reaching it: in a view of 100, a pull of 50
// gives (1 - 1 / 1.275) * 100, about 21.6, and a pull of 100 gives about 35.5. A view without size
// returns 0, which also avoids dividing by zero.
float rubberDelta(float overStretching, float viewSize) {
    if (viewSize <= 0.f) return 0.f;
    return (1.f - 1.f / (std::fabs(overStretching) * 0.55f / viewSize + 1.f)) * viewSize *
           math::Sign(overStretching);
}

// Critically damped spring towards target, as game engines conventionally smooth values.
float smoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    // The floor keeps omega finite when the caller's smoothing time is zero.
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.f / smoothTime;
    const float x = omega * dt;
    // A rational approximation of e^-x: 1 at x = 0 and falling towards 0 as the step gets longer,
    // so a long frame ends near the target instead of overshooting wildly.
    const float exp = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * exp;
    float output = target + (change + temp) * exp;
    // Catches a step that went past the target. The output is pinned there, and since it then
    // equals the target the velocity becomes 0.
    if ((target - current > 0.f) == (output > target)) {
        output = target;
        velocity = dt > 0.f ? (output - target) / dt : 0.f;
    }
    return output;
}

// The content's rectangle in the view's local space, grown to the view's size when smaller (so a
// short list rests at its pivot side instead of wobbling).
Bounds2 contentBounds(const RectTransform* view, const RectTransform* content, const Bounds2& viewB) {
    Vector3 c[4];
    content->GetWorldCorners(c);
    const Transform* vt = view->transform();
    Bounds2 b;
    // Seeded with a real corner; starting from zero would wrongly include the view's origin in the
    // box.
    b.min = b.max = Vector2(vt->InverseTransformPoint(c[0]));
    for (auto& p : c) {
        Vector2 l(vt->InverseTransformPoint(p));
        b.min = glm::min(b.min, l);
        b.max = glm::max(b.max, l);
    }
    Vector2 size = b.size(), centre = b.center();
    const Vector2 vs = viewB.size();
    for (int i = 0; i < 2; ++i)
        if (size[i] < vs[i]) {
            // Moves the centre so the side at the pivot stays put. With a view height of 100,
            // content of 40 and pivot 1, diff is 60 and the centre drops by 30: the top edge stays
            // where it was and the box grows downwards.
            const float diff = vs[i] - size[i];
            centre[i] -= diff * (content->pivot[i] - 0.5f);
            size[i] = vs[i];
        }
    b.min = centre - size * 0.5f;
    b.max = centre + size * 0.5f;
    return b;
}

Bounds2 viewBounds(const RectTransform* view) {
    Rect r = view->rect();
    return {r.min(), r.max()};
}
}  // namespace

// Falls back to the scroll view's own rectangle when no viewport is set. The result can still be
// null, so callers test it.
RectTransform* ScrollRect::viewRect() const {
    if (RectTransform* v = viewport.get()) return v;
    return GetComponent<RectTransform>();
}

// Returns the correction that brings the content back to the view's edges after a move by delta.
// For a view from 0 to 100 and content from -20 to 180, a delta of 30 puts the left edge at 10, so
// offset.x is -10. One edge per axis is enough, because contentBounds never returns a box smaller
// than the view.
Vector2 ScrollRect::calculateOffset(const Vector2& delta) const {
    Vector2 offset(0.f);
    const RectTransform* view = viewRect();
    const RectTransform* c = content.get();
    if (!view || !c || movementType == MovementType::Unrestricted) return offset;
    const Bounds2 vb = viewBounds(view);
    const Bounds2 cb = contentBounds(view, c, vb);
    Vector2 mn = cb.min + delta, mx = cb.max + delta;
    if (horizontal) {
        if (mn.x > vb.min.x)
            offset.x = vb.min.x - mn.x;
        else if (mx.x < vb.max.x)
            offset.x = vb.max.x - mx.x;
    }
    if (vertical) {
        if (mx.y < vb.max.y)
            offset.y = vb.max.y - mx.y;
        else if (mn.y > vb.min.y)
            offset.y = vb.min.y - mn.y;
    }
    return offset;
}

// Dragging and LateUpdate move the content through here, so an axis that is switched off keeps its
// present value whatever they computed.
void ScrollRect::setContentAnchoredPosition(Vector2 p) {
    RectTransform* c = content.get();
    if (!c) return;
    const Vector2 now = c->anchoredPosition();
    if (!horizontal) p.x = now.x;
    if (!vertical) p.y = now.y;
    if (p != now) c->setAnchoredPosition(p);
}

bool ScrollRect::screenToViewLocal(Vector2 screen, Vector2& out) const {
    const RectTransform* view = viewRect();
    if (!view) return false;
    // Screen canvases: world positions are screen pixels.
    out = Vector2(view->transform()->InverseTransformPoint(Vector3(screen, view->transform()->position().z)));
    return true;
}

// Pressing stops a gliding list at once, before the pointer has moved far enough to start a drag.
void ScrollRect::OnInitializePotentialDrag(PointerEventData&) {
    velocity_ = Vector2(0.f);
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
    if (!isActiveAndEnabled() || !content) return;
    // Measured from the press position, so movement made before the drag was recognised still
    // counts.
    if (!screenToViewLocal(e.pressPosition, pointerStartLocal_)) return;
    contentStartPosition_ = content->anchoredPosition();
    dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
    if (!dragging_ || !isActiveAndEnabled() || !content) return;
    Vector2 local;
    if (!screenToViewLocal(e.position, local)) return;
    // Worked out from the start of the drag, not from the last event, so corrections at the edge
    // do not add up.
    Vector2 position = contentStartPosition_ + (local - pointerStartLocal_);
    // Pull against the edge instead of leaving the viewport.
    const Vector2 offset = calculateOffset(position - content->anchoredPosition());
    // The full offset puts the content exactly at the edge; the elastic branch then gives back the
    // damped part of the pull. Pulled 50 past the edge of a view of 100, the content shows about
    // 21.6 past it.
    position += offset;
    if (movementType == MovementType::Elastic) {
        const Bounds2 vb = viewBounds(viewRect());
        if (offset.x != 0.f) position.x -= rubberDelta(offset.x, vb.size().x);
        if (offset.y != 0.f) position.y -= rubberDelta(offset.y, vb.size().y);
    }
    setContentAnchoredPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData&) {
    // The velocity is kept, so LateUpdate carries the content on from here.
    dragging_ = false;
}

void ScrollRect::OnDisable() {
    dragging_ = false;
    velocity_ = Vector2(0.f);
}

void ScrollRect::LateUpdate() {
    RectTransform* c = content.get();
    if (!c) return;
    // Unscaled time keeps lists moving while game time is paused. A zero step returns early
    // because the drag velocity below divides by dt.
    const float dt = Time::unscaledDeltaTime();
    if (dt <= 0.f) return;
    const Vector2 offset = calculateOffset(Vector2(0.f));
    if (!dragging_ && (offset != Vector2(0.f) || velocity_ != Vector2(0.f))) {
        Vector2 position = c->anchoredPosition();
        for (int axis = 0; axis < 2; ++axis) {
            // Elastic content outside an edge is sprung back on that axis only; the other axis can
            // go on gliding.
            if (movementType == MovementType::Elastic && offset[axis] != 0.f) {
                float speed = velocity_[axis];
                position[axis] =
                    smoothDamp(position[axis], position[axis] + offset[axis], speed, elasticity, dt);
                if (std::fabs(speed) < 1.f) speed = 0.f;
                velocity_[axis] = speed;
            } else if (inertia) {
                // The rate is the share of speed kept per second, so the result does not depend on
                // frame rate: with 0.25, one step of half a second keeps 0.5, and two keep 0.25.
                // Speeds below 1 are cut to 0, or the decay would never end.
                velocity_[axis] *= std::pow(decelerationRate, dt);
                if (std::fabs(velocity_[axis]) < 1.f) velocity_[axis] = 0.f;
                position[axis] += velocity_[axis] * dt;
            } else {
                velocity_[axis] = 0.f;
            }
        }
        // The glide may have crossed an edge during this step, so the new position is corrected
        // before it is applied.
        if (movementType == MovementType::Clamped)
            position += calculateOffset(position - c->anchoredPosition());
        setContentAnchoredPosition(position);
    }
    if (dragging_ && inertia) {
        // Estimates the throw speed from the movement since the last frame and blends it in, with
        // weight 0.2 at dt = 0.02 and full weight from 0.1 up. This smooths out jitter in single
        // frames.
        const Vector2 newVelocity = (c->anchoredPosition() - prevPosition_) / dt;
        velocity_ = velocity_ + (newVelocity - velocity_) * std::min(1.f, dt * 10.f);
    }
    // Updated without a drag too, so the first dragged frame measures one frame's movement only.
    prevPosition_ = c->anchoredPosition();
}

Vector2 ScrollRect::normalizedPosition() const {
    const RectTransform* view = viewRect();
    const RectTransform* c = content.get();
    if (!view || !c) return Vector2(0.f);
    const Bounds2 vb = viewBounds(view);
    const Bounds2 cb = contentBounds(view, c, vb);
    Vector2 out(0.f);
    for (int i = 0; i < 2; ++i) {
        const float room = cb.size()[i] - vb.size()[i];
        // 0 means the lower or left edges meet, 1 the upper or right ones. A view from 0 to 100
        // over content from -50 to 150 has room 100 and gives 0.5. Without room to scroll the
        // answer is 0 or 1 instead of a division by almost zero.
        out[i] = room > 1e-4f ? (vb.min[i] - cb.min[i]) / room : (vb.min[i] > cb.min[i] ? 1.f : 0.f);
    }
    return out;
}

void ScrollRect::setNormalizedPosition(const Vector2& p) {
    setHorizontalNormalizedPosition(p.x);
    setVerticalNormalizedPosition(p.y);
}

namespace {
// Inverse of normalizedPosition on one axis: finds where the content's lower edge must lie and
// shifts the anchored position by the difference. With room 100 and value 1 that edge goes 100
// below the view's. The value is not clamped.
void setNormalized(RectTransform* view, RectTransform* c, int axis, float value) {
    if (!view || !c) return;
    const Bounds2 vb = viewBounds(view);
    const Bounds2 cb = contentBounds(view, c, vb);
    const float room = cb.size()[axis] - vb.size()[axis];
    const float wantedMin = vb.min[axis] - value * room;
    const float delta = wantedMin - cb.min[axis];
    if (std::fabs(delta) < 1e-4f) return;
    Vector2 p = c->anchoredPosition();
    p[axis] += delta;
    c->setAnchoredPosition(p);
}
}  // namespace

void ScrollRect::setVerticalNormalizedPosition(float v) {
    setNormalized(viewRect(), content.get(), 1, v);
}
void ScrollRect::setHorizontalNormalizedPosition(float v) {
    setNormalized(viewRect(), content.get(), 0, v);
}

}  // namespace platform
