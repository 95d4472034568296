// Canvases, scaling, groups, elements, the drawing order and the hit test.
#include "platform/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/canvas/canvas_system.h"
#include "engine/canvas/rect_layout.h"
#include "engine/draw_data.h"
#include "engine/render/render_system.h"
#include "platform/input.h"

namespace platform {

namespace {
int modeRank(RenderMode m) {
    switch (m) {
        case RenderMode::WorldSpace:
            return 0;
        case RenderMode::ScreenSpaceCamera:
            return 1;
        case RenderMode::ScreenSpaceOverlay:
            return 2;
    }
    return 2;
}
}  // namespace

// ---- canvas -----------------------------------------------------------------------------------------------
namespace {
const Canvas* canvasAbove(const Canvas* c) {
    for (const Transform* t = c->transform()->parent(); t; t = t->parent())
        if (const Canvas* k = t->gameObject()->GetComponent<Canvas>(); k && k->enabled()) return k;
    return nullptr;
}
}  // namespace

bool Canvas::isTopLevel() const {
    return canvasAbove(this) == nullptr;
}
bool Canvas::isRootCanvas() const {
    return overrideSorting || isTopLevel();
}

Canvas* Canvas::rootCanvas() const {
    const Canvas* c = this;
    while (!c->isRootCanvas())
        if (const Canvas* up = canvasAbove(c))
            c = up;
        else
            break;
    return const_cast<Canvas*>(c);
}

float Canvas::scaleFactor() const {
    const Canvas* top = this;
    while (const Canvas* up = canvasAbove(top)) top = up;
    if (top != this) return top->scaleFactor();
    if (!isScreenSpace()) return 1.f;
    const CanvasScaler* s = GetComponent<CanvasScaler>();
    return s && s->enabled() ? s->computedScaleFactor() : 1.f;
}

Camera* Canvas::eventCamera() const {
    if (Camera* c = worldCamera.get()) return c;
    return Camera::main();
}

void Canvas::updateScreenPlacement() const {
    if (isScreenSpace() && isTopLevel()) RectLayout::placeOnScreen(*this, scaleFactor());
}

void RectLayout::placeOnScreen(const Canvas& c, float s) {
    Transform* t = c.transform();
    const Vector3 pos(static_cast<float>(Screen::width()) * 0.5f, static_cast<float>(Screen::height()) * 0.5f,
                      0.f);
    // Write only on change, so the transform's version tells the front end something moved.
    if (t->position() != pos) t->setPosition(pos);
    if (t->rotation() != math::Identity()) t->setRotation(math::Identity());
    const Vector3 scale(s);
    if (t->localScale() != scale) t->setLocalScale(scale);
    if (RectTransform* rt = c.GetComponent<RectTransform>()) {
        rt->anchorMin = rt->anchorMax = Vector2(0.f);
        rt->pivot = Vector2(0.5f);
        rt->sizeDelta =
            Vector2(static_cast<float>(Screen::width()), static_cast<float>(Screen::height())) / s;
    }
}

void Canvas::onLiveChanged(bool live) {
    if (live) updateScreenPlacement();
}

// ---- scaler -----------------------------------------------------------------------------------------------
float CanvasScaler::scaleFactorFor(float w, float h) const {
    if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor > 0.f ? scaleFactor : 1.f;
    if (referenceResolution.x <= 0.f || referenceResolution.y <= 0.f || w <= 0.f || h <= 0.f) return 1.f;
    const float rw = w / referenceResolution.x, rh = h / referenceResolution.y;
    switch (screenMatchMode) {
        case ScreenMatchMode::MatchWidthOrHeight: {
            // Blend in log space so that width and height weigh the same at 0.5.
            const float m = math::Clamp01(matchWidthOrHeight);
            return std::exp2(math::LerpUnclamped(std::log2(rw), std::log2(rh), m));
        }
        case ScreenMatchMode::Expand:
            return std::min(rw, rh);
        case ScreenMatchMode::Shrink:
            return std::max(rw, rh);
    }
    return 1.f;
}

float CanvasScaler::computedScaleFactor() const {
    return scaleFactorFor(static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
}

// ---- groups, elements, modifiers --------------------------------------------------------------------------
namespace {
// Folds the enabled groups of one object into a state; returns true when the walk up must stop.
bool foldGroups(const GameObject* g, GroupState& st) {
    bool stop = false;
    for (auto& c : g->components())
        if (auto* grp = detail::castComponent<CanvasGroup>(c.get()); grp && grp->enabled()) {
            st.alpha *= grp->alpha;
            st.interactable = st.interactable && grp->interactable;
            st.blocksRaycasts = st.blocksRaycasts && grp->blocksRaycasts;
            stop = stop || grp->ignoreParentGroups;
        }
    return stop;
}
}  // namespace

GroupState groupStateOf(const GameObject* obj) {
    GroupState st;
    for (const Transform* t = obj ? obj->transform() : nullptr; t; t = t->parent()) {
        const GameObject* g = t->gameObject();
        if (!g->activeInHierarchy() && !g->isTemplate()) continue;
        if (foldGroups(g, st)) break;
    }
    return st;
}

Canvas* Graphic::canvas() const {
    for (const Transform* t = transform(); t; t = t->parent())
        if (Canvas* c = t->gameObject()->GetComponent<Canvas>(); c && c->enabled()) return c;
    return nullptr;
}

bool Graphic::isDrawn() const {
    return enabled() && gameObject()->activeInHierarchy() && canvas() != nullptr;
}

Vector4 cornerRadiiOf(const GameObject* obj) {
    if (!obj) return Vector4(0.f);
    if (auto* u = obj->GetComponent<UniformModifier>(); u && u->enabled()) return Vector4(u->radius);
    if (auto* f = obj->GetComponent<FreeModifier>(); f && f->enabled()) return f->radius;
    return Vector4(0.f);
}

namespace ui {
void shadowsOf(const GameObject* obj, std::vector<const Shadow*>& out) {
    out.clear();
    if (!obj) return;
    for (auto& c : obj->components())
        if (auto* s = detail::castComponent<Shadow>(c.get()); s && s->enabled()) out.push_back(s);
}
}  // namespace ui

// ---- the system: canvases, layout, traversal --------------------------------------------------------------
CanvasSystem* CanvasSystem::current() {
    World* w = World::currentOrNull();
    return w ? &w->canvas() : nullptr;
}

void CanvasSystem::componentLive(Component& c, bool live) {
    auto* canvas = detail::castComponent<Canvas>(&c);
    if (!canvas) return;
    auto it = std::find(canvases_.begin(), canvases_.end(), canvas);
    if (live && it == canvases_.end()) canvases_.push_back(canvas);
    if (!live && it != canvases_.end()) canvases_.erase(it);
}

const std::vector<Canvas*>& CanvasSystem::rootCanvases() {
    // Sorting order, mode and nesting may change at any time; the list is short, so rebuild it.
    roots_.clear();
    for (Canvas* c : canvases_)
        if (c->isRootCanvas()) roots_.push_back(c);
    // Insertion sort: stable and allocation-free (this runs twice a frame).
    auto before = [](const Canvas* a, const Canvas* b) {
        const int ra = modeRank(a->renderMode), rb = modeRank(b->renderMode);
        if (ra != rb) return ra < rb;
        return a->sortingOrder < b->sortingOrder;
    };
    for (std::size_t i = 1; i < roots_.size(); ++i)
        for (std::size_t j = i; j > 0 && before(roots_[j], roots_[j - 1]); --j)
            std::swap(roots_[j], roots_[j - 1]);
    return roots_;
}

namespace {
struct WalkState {
    GroupState group;
    bool clipped = false;
    Rect clip;
    Vector4 clipRadii{0.f};  // the innermost mask's shape, in screen pixels
    Vector2 clipSoftness{0.f};
};

Rect intersect(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.xMin(), b.xMin()), y0 = std::max(a.yMin(), b.yMin());
    const float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
    return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}

void cornersOf(const Transform* t, const Rect& r, Vector3 out[4]) {
    const Matrix4x4 m = t->localToWorldMatrix();
    out[0] = Vector3(m * Vector4(r.xMin(), r.yMin(), 0.f, 1.f));
    out[1] = Vector3(m * Vector4(r.xMin(), r.yMax(), 0.f, 1.f));
    out[2] = Vector3(m * Vector4(r.xMax(), r.yMax(), 0.f, 1.f));
    out[3] = Vector3(m * Vector4(r.xMax(), r.yMin(), 0.f, 1.f));
}

// Corners on the screen in pixels; false when a world-space element is behind its camera.
bool toScreen(const Canvas* root, const Vector3 in[4], Vector2 out[4]) {
    if (root->isScreenSpace()) {
        for (int i = 0; i < 4; ++i) out[i] = Vector2(in[i]);
        return true;
    }
    const Camera* cam = root->eventCamera();
    if (!cam) return false;
    for (int i = 0; i < 4; ++i) {
        Vector3 s = cam->WorldToScreenPoint(in[i]);
        if (s.z <= 0.f) return false;
        out[i] = Vector2(s);
    }
    return true;
}

Rect boundsOf(const Vector2 p[4]) {
    Vector2 lo = p[0], hi = p[0];
    for (int i = 1; i < 4; ++i) {
        lo = glm::min(lo, p[i]);
        hi = glm::max(hi, p[i]);
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

// Inside a convex quad of either winding; a degenerate quad contains nothing.
bool insideQuad(const Vector2 q[4], Vector2 p) {
    float area = 0.f;
    for (int i = 0; i < 4; ++i) {
        const Vector2& a = q[i];
        const Vector2& b = q[(i + 1) % 4];
        area += a.x * b.y - b.x * a.y;
    }
    if (std::fabs(area) < 1e-6f) return false;
    for (int i = 0; i < 4; ++i) {
        const Vector2& a = q[i];
        const Vector2& b = q[(i + 1) % 4];
        const float cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        if (area > 0.f ? cross < 0.f : cross > 0.f) return false;
    }
    return true;
}

// What a walk knows of an object's parent: the rectangle it gives its children and whether it is an
// interface object (one whose children anchors place).
struct ParentRect {
    Rect rect;
    bool isUI = false;
};

ParentRect parentOfRoot(const Canvas* root) {
    const Transform* p = root->transform()->parent();
    const GameObject* pg = p ? p->gameObject() : nullptr;
    return {parentRectOf(root->transform()),
            pg && (pg->GetComponent<RectTransform>() != nullptr || pg->GetComponent<Canvas>() != nullptr)};
}

// The interface components of one object, found in one pass over its components.
struct Parts {
    const Canvas* canvas = nullptr;  // the first Canvas, enabled or not
    const RectTransform* rt = nullptr;
    std::uint32_t enabledKinds = 0;  // the kinds of its enabled components, together
};
constexpr std::uint32_t kInterfaceKinds = detail::kind::Canvas | detail::kind::RectTransform |
                                          detail::kind::CanvasGroup | detail::kind::Graphic |
                                          detail::kind::RectMask2D;
Parts partsOf(const GameObject* g) {
    Parts p;
    for (auto& c : g->components()) {
        const std::uint32_t k = c->kinds() & kInterfaceKinds;
        if (!k) continue;
        if ((k & detail::kind::Canvas) && !p.canvas) p.canvas = static_cast<const Canvas*>(c.get());
        if ((k & detail::kind::RectTransform) && !p.rt) p.rt = static_cast<const RectTransform*>(c.get());
        if (c->enabled()) p.enabledKinds |= k;
    }
    return p;
}

// Whether the walk of `root` goes into g: an active object that is not a switched-off canvas (which
// hides its tree) nor a canvas sorted on its own (walked as a root of its own).
bool entered(const GameObject* g, const Canvas* root, const Parts& parts) {
    if (g == root->gameObject()) return true;
    if (!g->activeSelf()) return false;
    return !parts.canvas || (parts.canvas->enabled() && !parts.canvas->overrideSorting);
}

// Brings one object in line with its anchors; returns what it gives its children.
ParentRect layOutObject(const GameObject* g, const Canvas* root, const Parts& parts,
                        const ParentRect& parent) {
    const bool isUI = parts.rt || parts.canvas;
    if (parts.canvas && parts.canvas->enabled() && parts.canvas->isScreenSpace() &&
        parts.canvas->isTopLevel()) {
        // Only a root can be a screen canvas: one scale factor for its placement and its rectangle.
        const float s = parts.canvas->scaleFactor();
        RectLayout::placeOnScreen(*parts.canvas, s);
        return {RectLayout::screenRect(s), isUI};
    }
    if (g == root->gameObject()) RectLayout::updateScreenPlacement(*root);
    if (parts.rt && parent.isUI) RectLayout::place(*parts.rt, parent.rect);
    return {parts.rt ? RectLayout::fromParent(*parts.rt, parent.rect) : Rect{}, isUI};
}

// The layout alone: every object of the tree in line with its anchors, nothing else looked at.
void layOutTree(const GameObject* g, const Canvas* root, const ParentRect& parent) {
    // A switched-off object hides its tree: nothing of it is looked at (a pool of hidden icons).
    if (!g->activeSelf() && g != root->gameObject()) return;
    const Parts parts = partsOf(g);
    if (!entered(g, root, parts)) return;
    const ParentRect mine = layOutObject(g, root, parts, parent);
    const auto& kids = g->transform()->children();
    for (std::size_t i = 0; i < kids.size(); ++i) layOutTree(kids[i]->gameObject(), root, mine);
}

// Depth-first over a canvas's tree in drawing order, laying out as it goes;
// `visit(graphic, state, corners, localRect)`.
template <class Visit>
void walk(GameObject* g, Canvas* root, WalkState st, const ParentRect& parent, Visit& visit) {
    const Parts parts = partsOf(g);
    if (!entered(g, root, parts)) return;
    const bool isRoot = g == root->gameObject();
    const ParentRect mine = layOutObject(g, root, parts, parent);
    if (parts.enabledKinds & detail::kind::CanvasGroup) {
        // A group on an object with ignoreParentGroups starts afresh.
        bool ignore = false;
        for (auto& c : g->components())
            if (auto* grp = detail::castComponent<CanvasGroup>(c.get());
                grp && grp->enabled() && grp->ignoreParentGroups)
                ignore = true;
        if (ignore) st.group = GroupState{};
        foldGroups(g, st.group);
    }

    if (parts.enabledKinds & (detail::kind::Graphic | detail::kind::RectMask2D)) {
        Rect r{};
        if (parts.rt) {
            r = mine.rect;
        } else if (isRoot && root->isScreenSpace()) {
            // A screen canvas without its own RectTransform: its rectangle is the screen.
            r = RectLayout::screenRect(*root);
        }
        Vector3 corners[4];
        cornersOf(g->transform(), r, corners);
        if (parts.enabledKinds & detail::kind::RectMask2D)
            for (auto& c : g->components()) {
                if (!c->enabled() || !(c->kinds() & detail::kind::RectMask2D)) continue;
                Vector2 s[4];
                if (toScreen(root, corners, s)) {
                    const Rect box = boundsOf(s);
                    st.clip = st.clipped ? intersect(st.clip, box) : box;
                    st.clipped = true;
                    // Local units to pixels, and corners no rounder than the box allows.
                    const float px = r.width > 0.f ? box.width / r.width : 1.f;
                    const float most = 0.5f * std::min(box.width, box.height);
                    st.clipRadii = glm::clamp(cornerRadiiOf(g) * px, Vector4(0.f), Vector4(most));
                    const auto* mask = detail::castComponent<RectMask2D>(c.get());
                    st.clipSoftness = mask ? glm::max(mask->softness * px, Vector2(0.f)) : Vector2(0.f);
                }
            }
        if (parts.enabledKinds & detail::kind::Graphic)
            for (auto& c : g->components())
                if (auto* gr = detail::castComponent<Graphic>(c.get()); gr && gr->enabled())
                    visit(gr, st, corners, r);
    }
    // Index loop over a copy-free list: visitors do not change the hierarchy.
    const auto& kids = g->transform()->children();
    for (std::size_t i = 0; i < kids.size(); ++i) walk(kids[i]->gameObject(), root, st, mine, visit);
}
}  // namespace

namespace {
// A canvas sorted on its own inside another still fades and blocks with the groups above it.
WalkState startState(const Canvas* root) {
    WalkState st;
    if (const Transform* p = root->transform()->parent()) st.group = groupStateOf(p->gameObject());
    return st;
}
}  // namespace

void CanvasSystem::layout() {
    for (Canvas* c : rootCanvases()) layOutTree(c->gameObject(), c, parentOfRoot(c));
}

void CanvasSystem::collect(std::vector<UIDrawItem>& out) {
    out.clear();
    for (Canvas* root : rootCanvases()) {
        auto visit = [&](Graphic* gr, const WalkState& st, const Vector3* corners, const Rect& r) {
            UIDrawItem item;
            item.graphic = gr;
            item.canvas = root;
            for (int i = 0; i < 4; ++i) item.corners[i] = corners[i];
            item.localRect = r;
            const Matrix4x4 m = gr->transform()->localToWorldMatrix();
            item.scale = math::Magnitude(Vector3(m[0]));
            item.alpha = st.group.alpha;
            item.clipped = st.clipped;
            item.clipRect = st.clip;
            item.clipRadii = st.clipRadii;
            item.clipSoftness = st.clipSoftness;
            out.push_back(item);
        };
        walk(root->gameObject(), root, startState(root), parentOfRoot(root), visit);
    }
}

void CanvasSystem::raycastAll(Vector2 p, std::vector<RaycastResult>& out) {
    out.clear();
    for (Canvas* root : rootCanvases()) {
        auto visit = [&](Graphic* gr, const WalkState& st, const Vector3* corners, const Rect&) {
            if (!gr->raycastTarget || !st.group.blocksRaycasts) return;
            if (st.clipped && !st.clip.Contains(p)) return;
            Vector2 s[4];
            if (!toScreen(root, corners, s) || !insideQuad(s, p)) return;
            out.push_back({gr->gameObject(), gr, root, p});
        };
        walk(root->gameObject(), root, startState(root), parentOfRoot(root), visit);
    }
    std::reverse(out.begin(), out.end());  // topmost first
}

GameObject* CanvasSystem::raycastTop(Vector2 p) {
    raycastAll(p, hits_);
    return hits_.empty() ? nullptr : hits_.front().gameObject;
}

// ---- the platform side ------------------------------------------------------------------------------------
namespace ui {
const std::vector<Canvas*>& canvasesInDrawOrder() {
    static const std::vector<Canvas*> none;
    auto* s = CanvasSystem::current();
    return s ? s->rootCanvases() : none;
}
void collectDrawList(std::vector<UIDrawItem>& out) {
    out.clear();
    if (auto* s = CanvasSystem::current()) s->collect(out);
}
}  // namespace ui

bool EventSystem::IsPointerOverGameObject() {
    return IsPointerOverGameObject(Input::mousePosition());
}
bool EventSystem::IsPointerOverGameObject(Vector2 p) {
    return RaycastTop(p) != nullptr;
}
bool EventSystem::IsPressOnInterface() {
    auto* s = CanvasSystem::current();
    return s && s->pressOnInterface();
}
void EventSystem::RaycastAll(Vector2 p, std::vector<RaycastResult>& out) {
    out.clear();
    if (auto* s = CanvasSystem::current()) s->raycastAll(p, out);
}
GameObject* EventSystem::RaycastTop(Vector2 p) {
    auto* s = CanvasSystem::current();
    return s ? s->raycastTop(p) : nullptr;
}
int EventSystem::pixelDragThreshold() {
    auto* s = CanvasSystem::current();
    return s ? s->dragThreshold : 10;
}
void EventSystem::setPixelDragThreshold(int px) {
    if (auto* s = CanvasSystem::current()) s->dragThreshold = std::max(0, px);
}
GameObject* EventSystem::currentPressed() {
    auto* s = CanvasSystem::current();
    return s ? s->pressed() : nullptr;
}

}  // namespace platform
