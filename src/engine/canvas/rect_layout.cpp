// Rectangle layout: rectangles, anchors and the Transform positions they imply.
#include <cmath>

#include "engine/canvas/canvas_system.h"
#include "platform/canvas.h"

namespace platform {
namespace {
bool isUIObject(const GameObject* g) {
    return g && (g->GetComponent<RectTransform>() != nullptr || g->GetComponent<Canvas>() != nullptr);
}
// The canvas on g when it is a root canvas drawn on the screen (its rectangle is the screen).
const Canvas* screenRootOn(const GameObject* g) {
    const Canvas* c = g ? g->GetComponent<Canvas>() : nullptr;
    return c && c->enabled() && c->isScreenSpace() && c->isTopLevel() ? c : nullptr;
}
Rect rectOfObject(const GameObject* g);
Rect parentRect(const Transform* t) {
    const Transform* p = t ? t->parent() : nullptr;
    return p ? rectOfObject(p->gameObject()) : Rect{};
}
Rect rectOfObject(const GameObject* g) {
    if (const Canvas* c = screenRootOn(g)) {
        const float s = c->scaleFactor();
        const Vector2 size(static_cast<float>(Screen::width()) / s, static_cast<float>(Screen::height()) / s);
        return {-size.x * 0.5f, -size.y * 0.5f, size.x, size.y};
    }
    const RectTransform* rt = g ? g->GetComponent<RectTransform>() : nullptr;
    if (!rt) return {};
    const Rect pr = parentRect(g->transform());
    const Vector2 size = pr.size() * (rt->anchorMax - rt->anchorMin) + rt->sizeDelta;
    return {-rt->pivot.x * size.x, -rt->pivot.y * size.y, size.x, size.y};
}
// Whether anchors place this object: under an interface parent and not a screen canvas itself.
bool laidOut(const RectTransform* rt) {
    const GameObject* g = rt->gameObject();
    if (!g || screenRootOn(g)) return false;
    const Transform* p = g->transform()->parent();
    return p && isUIObject(p->gameObject());
}
Vector2 xy(const Vector3& v) {
    return {v.x, v.y};
}
}  // namespace

Rect parentRectOf(const Transform* t) {
    return parentRect(t);
}

Rect RectTransform::rect() const {
    return rectOfObject(gameObject());
}

Vector2 RectTransform::anchorReference() const {
    const Rect pr = parentRect(transform());
    const Vector2 a = anchorMin + (anchorMax - anchorMin) * pivot;
    return pr.min() + a * pr.size();
}

void RectTransform::sync() const {
    if (!laidOut(this)) return;
    Transform* t = transform();
    const Vector3 lp = t->localPosition();
    const Handle parent = t->parent()->gameObject()->handle();
    const Vector2 ref = anchorReference();
    if (written_ && parent == writtenParent_ && ref == writtenRef_) {
        // Nothing moved the anchors: a changed local position is a script moving the object.
        if (xy(lp) != writtenLocal_) {
            anchored_ = xy(lp) - ref;
            writtenLocal_ = xy(lp);
        }
        return;
    }
    Vector2 ap = anchored_;
    if (written_ && xy(lp) != writtenLocal_)
        // Moved since the last layout: against the old anchors, or the new parent's when it was
        // reparented keeping its world position.
        ap = xy(lp) - (parent == writtenParent_ ? writtenRef_ : ref);
    anchored_ = ap;
    const Vector2 target = ref + ap;
    if (target != xy(lp)) t->setLocalPosition(Vector3(target, lp.z));
    written_ = true;
    writtenLocal_ = target;
    writtenRef_ = ref;
    writtenParent_ = parent;
}

Vector2 RectTransform::anchoredPosition() const {
    const Vector3 lp = transform()->localPosition();
    if (!laidOut(this)) return xy(lp);
    if (!written_) return anchored_;
    if (xy(lp) != writtenLocal_) {
        const Handle parent = transform()->parent()->gameObject()->handle();
        return xy(lp) - (parent == writtenParent_ ? writtenRef_ : anchorReference());
    }
    return anchored_;
}

void RectTransform::setAnchoredPosition(const Vector2& p) {
    Transform* t = transform();
    const Vector3 lp = t->localPosition();
    anchored_ = p;
    if (!laidOut(this)) {
        t->setLocalPosition(Vector3(p, lp.z));
        written_ = true;  // the transform holds it from now on
        writtenLocal_ = p;
        writtenRef_ = Vector2(0.f);
        writtenParent_ = t->parent() ? t->parent()->gameObject()->handle() : Handle{};
        return;
    }
    const Vector2 ref = anchorReference();
    t->setLocalPosition(Vector3(ref + p, lp.z));
    written_ = true;
    writtenLocal_ = ref + p;
    writtenRef_ = ref;
    writtenParent_ = t->parent()->gameObject()->handle();
}

void RectTransform::setStoredAnchoredPosition(const Vector2& p) {
    anchored_ = p;
    written_ = false;
}

Vector2 RectTransform::storedAnchoredPosition() const {
    // A template's root has no interface parent yet: keep the value its content gave it.
    if (!laidOut(this)) return written_ ? xy(transform()->localPosition()) : anchored_;
    return anchoredPosition();
}

Vector2 RectTransform::offsetMin() const {
    return anchoredPosition() - sizeDelta * pivot;
}
Vector2 RectTransform::offsetMax() const {
    return anchoredPosition() + sizeDelta * (Vector2(1.f) - pivot);
}
void RectTransform::setOffsetMin(const Vector2& v) {
    const Vector2 offset = v - offsetMin();
    const Vector2 ap = anchoredPosition();
    sizeDelta -= offset;
    setAnchoredPosition(ap + offset * (Vector2(1.f) - pivot));
}
void RectTransform::setOffsetMax(const Vector2& v) {
    const Vector2 offset = v - offsetMax();
    const Vector2 ap = anchoredPosition();
    sizeDelta += offset;
    setAnchoredPosition(ap + offset * pivot);
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    const Vector2 ps = parentRect(transform()).size();
    const int i = axis == Axis::Horizontal ? 0 : 1;
    sizeDelta[i] = size - ps[i] * (anchorMax[i] - anchorMin[i]);
}

namespace detail_ui {
// Lays out the chain from the root down to t, so its world pose is current.
void syncChain(const Transform* t) {
    if (!t) return;
    syncChain(t->parent());
    const GameObject* g = t->gameObject();
    if (const Canvas* c = screenRootOn(g)) c->updateScreenPlacement();
    if (const RectTransform* rt = g->GetComponent<RectTransform>()) rt->sync();
}
}  // namespace detail_ui

void RectTransform::GetWorldCorners(Vector3 out[4]) const {
    detail_ui::syncChain(transform());
    const Rect r = rect();
    const Matrix4x4 m = transform()->localToWorldMatrix();
    out[0] = Vector3(m * Vector4(r.xMin(), r.yMin(), 0.f, 1.f));
    out[1] = Vector3(m * Vector4(r.xMin(), r.yMax(), 0.f, 1.f));
    out[2] = Vector3(m * Vector4(r.xMax(), r.yMax(), 0.f, 1.f));
    out[3] = Vector3(m * Vector4(r.xMax(), r.yMin(), 0.f, 1.f));
}

Rect RectTransform::screenRect() const {
    Vector3 c[4];
    GetWorldCorners(c);
    const Canvas* canvas = GetComponentInParent<Canvas>();
    const Canvas* root = canvas ? canvas->rootCanvas() : nullptr;
    if (root && !root->isScreenSpace()) {
        const Camera* cam = root->eventCamera();
        for (auto& p : c) p = cam ? cam->WorldToScreenPoint(p) : Vector3(0.f);
    }
    Vector2 lo(c[0]), hi(c[0]);
    for (auto& p : c) {
        lo = glm::min(lo, Vector2(p));
        hi = glm::max(hi, Vector2(p));
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

void RectTransform::onLiveChanged(bool live) {
    if (live) detail_ui::syncChain(transform());
}

}  // namespace platform
