// Rectangle layout: rectangles, anchors and the Transform positions they imply.
#include "engine/canvas/rect_layout.h"

#include <cmath>

#include "engine/canvas/canvas_system.h"
#include "platform/canvas.h"

namespace platform {
namespace {
// Turns anchors, pivot and sizeDelta into rectangles and keeps each object's local position in
// step with its anchored position. Rectangles are in the object's own space with the pivot at the
// origin. Plain queries climb the parents and write nothing, while syncChain walks from the
// topmost parent down and places each rectangle on the way. Both directions rely on the record of
// the last write (local position, anchor reference and parent), which tells a script's move from a
// change of anchors.
bool isUIObject(const GameObject* g) {
    return g && (g->GetComponent<RectTransform>() != nullptr || g->GetComponent<Canvas>() != nullptr);
}
Rect rectOfObject(const GameObject* g);
// Calls rectOfObject, which calls back here for the next parent. The climb ends at a screen
// canvas, at an object without a RectTransform or at the top.
Rect parentRect(const Transform* t) {
    const Transform* p = t ? t->parent() : nullptr;
    return p ? rectOfObject(p->gameObject()) : Rect{};
}
Rect rectOfObject(const GameObject* g) {
    if (const Canvas* c = RectLayout::screenRootOn(g)) return RectLayout::screenRect(*c);
    const RectTransform* rt = g ? g->GetComponent<RectTransform>() : nullptr;
    return rt ? RectLayout::fromParent(*rt, parentRect(g->transform())) : Rect{};
}
// Whether anchors place this object: under an interface parent and not a screen canvas itself.
bool laidOut(const RectTransform* rt) {
    const GameObject* g = rt->gameObject();
    if (!g || RectLayout::screenRootOn(g)) return false;
    const Transform* p = g->transform()->parent();
    return p && isUIObject(p->gameObject());
}
Vector2 xy(const Vector3& v) {
    return {v.x, v.y};
}
// The point between the anchors at the pivot's fraction. With a parent from -100 to 100, anchors
// 0.25 and 0.75 and pivot 1, a is 0.75 and the reference is -100 + 150 = 50.
Vector2 anchorReferenceIn(const RectTransform& rt, const Rect& pr) {
    const Vector2 a = rt.anchorMin + (rt.anchorMax - rt.anchorMin) * rt.pivot;
    return pr.min() + a * pr.size();
}
}  // namespace

// A nested, disabled or world space canvas gives null and is treated as an ordinary rectangle.
const Canvas* RectLayout::screenRootOn(const GameObject* g) {
    const Canvas* c = g ? g->GetComponent<Canvas>() : nullptr;
    return c && c->enabled() && c->isScreenSpace() && c->isTopLevel() ? c : nullptr;
}

// Centred on the origin, in canvas units: 1920 pixels at scale 2 run from -480 to 480. The scale
// must not be zero.
Rect RectLayout::screenRect(float s) {
    const Vector2 size(static_cast<float>(Screen::width()) / s, static_cast<float>(Screen::height()) / s);
    return {-size.x * 0.5f, -size.y * 0.5f, size.x, size.y};
}

Rect RectLayout::fromParent(const RectTransform& rt, const Rect& pr) {
    const Vector2 size = pr.size() * (rt.anchorMax - rt.anchorMin) + rt.sizeDelta;
    return {-rt.pivot.x * size.x, -rt.pivot.y * size.y, size.x, size.y};
}

Rect parentRectOf(const Transform* t) {
    return parentRect(t);
}

Rect RectTransform::rect() const {
    return rectOfObject(gameObject());
}

Vector2 RectTransform::anchorReference() const {
    return anchorReferenceIn(*this, parentRect(transform()));
}

// Needs a parent; syncChain calls it only below an interface object.
void RectLayout::place(const RectTransform& rt, const Rect& parentRect) {
    Transform* t = rt.transform();
    const Vector3 lp = t->localPosition();
    const Handle parent = t->parent()->gameObject()->handle();
    const Vector2 ref = anchorReferenceIn(rt, parentRect);
    if (rt.written_ && parent == rt.writtenParent_ && ref == rt.writtenRef_) {
        // Nothing moved the anchors: a changed local position is a script moving the object.
        if (xy(lp) != rt.writtenLocal_) {
            rt.anchored_ = xy(lp) - ref;
            rt.writtenLocal_ = xy(lp);
        }
        return;
    }
    // Anchors or parent changed, or nothing was written yet. An unmoved object keeps its anchored
    // position: with 5 stored, a reference going from 10 to 30 takes the local position from 15 to
    // 35.
    Vector2 ap = rt.anchored_;
    if (rt.written_ && xy(lp) != rt.writtenLocal_)
        // Moved since the last layout: against the old anchors, or the new parent's when it was
        // reparented keeping its world position.
        ap = xy(lp) - (parent == rt.writtenParent_ ? rt.writtenRef_ : ref);
    rt.anchored_ = ap;
    const Vector2 target = ref + ap;
    if (target != xy(lp)) t->setLocalPosition(Vector3(target, lp.z));
    rt.written_ = true;
    // Must be exactly the value set above, since later comparisons are exact and any difference
    // counts as a script's move.
    rt.writtenLocal_ = target;
    rt.writtenRef_ = ref;
    rt.writtenParent_ = parent;
}

// Picks the reference as place() does, so a script reads its own move before the next layout
// without anything being written.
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
        // With no anchors the reference is zero. If the object later goes under an interface
        // parent with its local position untouched, p remains its anchored position.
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

// Leaves the Transform alone; clearing written_ makes the next place() ignore the local position
// and write it from anchored_.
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
// Moves the lower corner and leaves the upper one. With pivot 0.5, sizeDelta 100 and position 0,
// setting -30 gives offset 20, sizeDelta 80 and position 10, so offsetMax stays 50. The offset
// must be taken before sizeDelta changes.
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

// Solves fromParent for sizeDelta: size 150 in a parent of 200 with anchors 0.25 and 0.75 gives
// 50. The position is untouched, so the rectangle grows about its pivot.
void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    const Vector2 ps = parentRect(transform()).size();
    const int i = axis == Axis::Horizontal ? 0 : 1;
    sizeDelta[i] = size - ps[i] * (anchorMax[i] - anchorMin[i]);
}

Rect RectLayout::syncChain(const Transform* t) {
    bool isUI = false;
    return t ? syncChain(t, isUI) : Rect{};
}

// Parents go first because place() needs the parent's rectangle. isUI reports back to the child's
// call, so a plain object in between stops its children from being placed.
Rect RectLayout::syncChain(const Transform* t, bool& isUI) {
    bool parentIsUI = false;
    const Rect pr = t->parent() ? syncChain(t->parent(), parentIsUI) : Rect{};
    const GameObject* g = t->gameObject();
    const Canvas* screenRoot = screenRootOn(g);
    if (screenRoot) screenRoot->updateScreenPlacement();
    const RectTransform* rt = g->GetComponent<RectTransform>();
    if (rt && !screenRoot && parentIsUI) place(*rt, pr);
    isUI = rt || g->GetComponent<Canvas>();
    return rectOf(screenRoot, rt, pr);
}

// Syncs before reading the matrix, which would otherwise hold positions from before the latest
// changes. The order is lower left, upper left, upper right, lower right.
void RectTransform::GetWorldCorners(Vector3 out[4]) const {
    const Rect r = RectLayout::syncChain(transform());
    const Matrix4x4 m = transform()->localToWorldMatrix();
    out[0] = Vector3(m * Vector4(r.xMin(), r.yMin(), 0.f, 1.f));
    out[1] = Vector3(m * Vector4(r.xMin(), r.yMax(), 0.f, 1.f));
    out[2] = Vector3(m * Vector4(r.xMax(), r.yMax(), 0.f, 1.f));
    out[3] = Vector3(m * Vector4(r.xMax(), r.yMin(), 0.f, 1.f));
}

// The upright box around the four corners, so a rotated element gets a box larger than itself.
// Under a world space canvas without a camera the result is empty, at the origin.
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

// Places the object and its parents at once, without waiting for the layout pass; children are not
// visited.
void RectTransform::onLiveChanged(bool live) {
    if (live) RectLayout::syncChain(transform());
}

}  // namespace platform
