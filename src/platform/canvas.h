#pragma once
// The interface canvas: rectangle layout, canvases and their scaling, images, texts, groups, drop
// shadows, corner rounding, scroll views, and pointer events with their hit test. Nothing here
// draws: the engine hands a front end every element to draw, back to front.
//
// canvas.h: what a script may ask
//   RectTransform                   anchors, pivot, sizeDelta, anchoredPosition; rect(), screenRect()
//                                   and GetWorldCorners lay out what they read, so they are current
//   Canvas, CanvasScaler            a tree drawn on the screen (or in the world), scaled to the screen
//   CanvasGroup                     alpha for a subtree; interactable / blocksRaycasts for its touches
//   Image, RawImage, Text           elements; raycastTarget false lets taps through to what is below
//   Shadow, corner rounding, RectMask2D, ScrollRect   decoration, clipping, a dragged view
//   IPointerDown/Up/ClickHandler, IBeginDrag/Drag/EndDragHandler   on a behaviour of the element (or above
//   it): called in the
//                                   frame's pointer step, after input is sampled and before FixedUpdate
//   EventSystem::IsPointerOverGameObject()   the primary pointer is over an element that catches touches
//   EventSystem::IsPressOnInterface()   the pointer's current press began on such an element, even if
//                                   its handlers have since closed that screen
//   EventSystem::RaycastAll(p, out) every element under a screen point, topmost first
// Plain fields changed by a script are laid out once after LateUpdate (and by the queries above).
//
// Coordinates: screen pixels with the origin at the bottom left (as input positions). For a canvas
// drawn on the screen (overlay or through a camera) the canvas object's transform is placed by the
// engine at the screen centre with a uniform scale of the canvas scale factor, so the world position
// of any interface object is its position in screen pixels. World-space canvases keep the transform
// their scene gives them.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/scene_graph.h"

namespace platform {

class Canvas;
class CanvasGroup;
class Graphic;
class RectLayout;
class RectTransform;

// ---- values ------------------------------------------------------------------------------------------
// An axis-aligned rectangle: x, y is the minimum corner.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    float xMin() const { return x; }
    float yMin() const { return y; }
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    Vector2 min() const { return {x, y}; }
    Vector2 max() const { return {x + width, y + height}; }
    Vector2 size() const { return {width, height}; }
    Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool Contains(Vector2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
    bool operator==(const Rect&) const = default;
};

// A sprite by name. Artwork is procedural: the front end draws the sprites it knows by name
// ("icon/lock", "icon/ad", "coin", ...) and a plain rectangle for an empty or unknown name.
// Content: a string, or null for none.
struct Sprite {
    std::string name;
    explicit operator bool() const { return !name.empty(); }
    bool operator==(const Sprite&) const = default;
};
// A font by name; empty: the front end's default (system) font. Content: a string or null.
struct Font {
    std::string name;
    explicit operator bool() const { return !name.empty(); }
    bool operator==(const Font&) const = default;
};

template <>
struct FieldCodec<Sprite> {
    static void read(const FieldSource& s, Sprite& v) {
        if (s.kind() == FieldSource::Kind::Null)
            v.name.clear();
        else if (s.kind() == FieldSource::Kind::String)
            v.name = s.asString();
        else
            s.fail("expected a sprite name or null");
    }
    static void copy(Sprite& d, const Sprite& s, const RefRemap&) { d = s; }
};
template <>
struct FieldCodec<Font> {
    static void read(const FieldSource& s, Font& v) {
        if (s.kind() == FieldSource::Kind::Null)
            v.name.clear();
        else if (s.kind() == FieldSource::Kind::String)
            v.name = s.asString();
        else
            s.fail("expected a font name or null");
    }
    static void copy(Font& d, const Font& s, const RefRemap&) { d = s; }
};

// ---- rectangle layout -----------------------------------------------------------------------------------
// The layout rectangle of an interface object; its Transform stays the parent chain and carries the
// position, rotation and scale. Sizes and positions are in canvas units (pixels / scale factor).
//   size        = parent size * (anchorMax - anchorMin) + sizeDelta
//   pivot point = parent rect min + lerp(anchorMin, anchorMax, pivot) * parent size + anchoredPosition
// The pivot point is the Transform's local position (x, y), so scripts may move either. Content
// fields: "anchorMin", "anchorMax", "pivot", "sizeDelta", "anchoredPosition" (this, not the object's
// "position", places an interface object under a canvas).
class RectTransform : public Component {
  public:
    RectTransform() { addKind(detail::kind::RectTransform); }
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 sizeDelta{100.f, 100.f};

    Vector2 anchoredPosition() const;
    void setAnchoredPosition(const Vector2& p);
    // The rectangle in local units relative to the pivot: (-pivot * size, size).
    Rect rect() const;
    // Distances of the lower-left and upper-right corners from their anchors.
    Vector2 offsetMin() const;
    Vector2 offsetMax() const;
    void setOffsetMin(const Vector2& v);
    void setOffsetMax(const Vector2& v);
    enum class Axis { Horizontal, Vertical };
    void SetSizeWithCurrentAnchors(Axis axis, float size);
    // World corners: lower left, upper left, upper right, lower right (screen pixels on a screen canvas).
    void GetWorldCorners(Vector3 out[4]) const;
    // The bounding box of the corners on the screen in pixels (through the canvas's camera for
    // world-space canvases).
    Rect screenRect() const;

  protected:
    void onLiveChanged(bool live) override;

  private:
    friend class RectLayout;
    // Content and copies: the anchored position to lay out with, before any layout ran.
    void setStoredAnchoredPosition(const Vector2& p);
    Vector2 storedAnchoredPosition() const;  // what a copy lays out with
    Vector2 anchorReference() const;
    mutable Vector2 anchored_{0.f};
    mutable bool written_ = false;
    mutable Vector2 writtenLocal_{0.f};
    mutable Vector2 writtenRef_{0.f};
    mutable Handle writtenParent_{};
};
BRAVADA_COMPONENT_KIND(RectTransform)

// The size of an interface object's parent rectangle and where its minimum corner lies in local units
// (a canvas on the screen: the whole screen in canvas units; an object without RectTransform: a point).
Rect parentRectOf(const Transform* t);

// ---- canvases ---------------------------------------------------------------------------------------------
enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };

// The root of a tree of interface elements. Content fields: "renderMode", "sortingOrder",
// "overrideSorting", "worldCamera", "planeDistance".
// Drawing order: world-space canvases (with the 3D scene), then camera canvases, then overlays; within
// each kind by sortingOrder, then by the order the canvases went live. Inside a canvas, elements draw in
// hierarchy order (parent before children, siblings in order). A canvas nested in another is part of it
// unless it has overrideSorting, in which case it is sorted as its own canvas.
// Camera canvases are laid out like overlays (screen pixels); the camera says which view they belong to.
class Canvas : public Component {
  public:
    Canvas() { addKind(detail::kind::Canvas); }
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    int sortingOrder = 0;
    bool overrideSorting = false;
    Ref<Camera> worldCamera;
    float planeDistance = 100.f;

    // A root canvas for drawing order: no canvas above it, or overrideSorting.
    bool isRootCanvas() const;
    // No canvas above it: it owns the screen (placement, scale factor) when drawn on the screen.
    bool isTopLevel() const;
    Canvas* rootCanvas() const;
    // The scale factor of the CanvasScaler on the top-level canvas (1 without one, and for world space).
    float scaleFactor() const;
    bool isScreenSpace() const { return renderMode != RenderMode::WorldSpace; }
    // The camera that projects world-space canvases (worldCamera, else the main camera).
    Camera* eventCamera() const;

  protected:
    void onLiveChanged(bool live) override;

  private:
    friend class RectLayout;
    // Places the transform of a screen canvas (centre of the screen, scale factor).
    void updateScreenPlacement() const;
};
BRAVADA_COMPONENT_KIND(Canvas)

enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };

// Scales a screen canvas with the screen. Content fields: "uiScaleMode", "scaleFactor",
// "referenceResolution", "screenMatchMode", "matchWidthOrHeight".
// With ScaleWithScreenSize and MatchWidthOrHeight the factor is
//   2 ^ lerp(log2(width / refWidth), log2(height / refHeight), matchWidthOrHeight).
class CanvasScaler : public Component {
  public:
    CanvasScaler() { addKind(detail::kind::CanvasScaler); }
    ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
    float scaleFactor = 1.f;  // ConstantPixelSize
    Vector2 referenceResolution{720.f, 1280.f};
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    float matchWidthOrHeight = 0.f;  // 0 width, 1 height
    float referencePixelsPerUnit = 100.f;

    float scaleFactorFor(float screenWidth, float screenHeight) const;
    float computedScaleFactor() const;  // for the current Screen size
};
BRAVADA_COMPONENT_KIND(CanvasScaler)

// Group opacity and touch handling for an object and everything below it. Nested groups multiply
// alpha and combine the flags with "and"; ignoreParentGroups stops the walk up. Disabled or inactive
// groups count for nothing. Content fields: "alpha", "interactable", "blocksRaycasts",
// "ignoreParentGroups".
class CanvasGroup : public Component {
  public:
    CanvasGroup() { addKind(detail::kind::CanvasGroup); }
    float alpha = 1.f;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;
};
BRAVADA_COMPONENT_KIND(CanvasGroup)

struct GroupState {
    float alpha = 1.f;
    bool interactable = true;
    bool blocksRaycasts = true;
};
// The combined effect of every live group on `obj` and its parents.
GroupState groupStateOf(const GameObject* obj);

// ---- elements --------------------------------------------------------------------------------------------
// Anything drawn on a canvas. raycastTarget: the element catches touches (hit test). A disabled element
// is neither drawn nor hit. Content fields: "color", "raycastTarget".
class Graphic : public Component {
  public:
    Graphic() { addKind(detail::kind::Graphic); }
    Color color = Color::white();
    bool raycastTarget = true;

    Canvas* canvas() const;  // the nearest canvas above (or on) its object
    RectTransform* rectTransform() const { return GetComponent<RectTransform>(); }
    // Live and under a live canvas.
    bool isDrawn() const;
};
BRAVADA_COMPONENT_KIND(Graphic)

enum class ImageType { Simple, Sliced, Tiled, Filled };
enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };
// Fill origins: Horizontal Left 0 / Right 1; Vertical Bottom 0 / Top 1; radial: Bottom 0, Right 1,
// Top 2, Left 3 (Radial90: BottomLeft 0, TopLeft 1, TopRight 2, BottomRight 3).

// Content fields: "sprite", "imageType", "fillMethod", "fillOrigin", "fillAmount", "fillClockwise",
// "preserveAspect" (plus Graphic's).
class Image : public Graphic {
  public:
    Image() { addKind(detail::kind::Image); }
    Sprite sprite;
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    int fillOrigin = 0;
    bool fillClockwise = true;
    bool preserveAspect = false;

    float fillAmount() const { return fillAmount_; }
    void setFillAmount(float f) { fillAmount_ = math::Clamp01(f); }  // kept within [0, 1]

  private:
    float fillAmount_ = 1.f;
};
BRAVADA_COMPONENT_KIND(Image)

// An image showing a texture made at run time, stretched over its rectangle.
// Content fields: "uvRect" ([x, y, w, h]) plus Graphic's.
class RawImage : public Graphic {
  public:
    RawImage() { addKind(detail::kind::RawImage); }
    std::shared_ptr<Texture2D> texture;
    Vector4 uvRect{0.f, 0.f, 1.f, 1.f};  // x, y, width, height in texture space
};
BRAVADA_COMPONENT_KIND(RawImage)

enum class HorizontalWrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };

// Text in its rectangle. fontSize is in canvas units; with resizeTextForBestFit the front end picks
// the largest size in [resizeTextMinSize, resizeTextMaxSize] that fits the rectangle.
// Content fields: "text", "font", "fontSize", "fontStyle", "alignment", "lineSpacing",
// "resizeTextForBestFit", "resizeTextMinSize", "resizeTextMaxSize", "horizontalOverflow",
// "verticalOverflow" (plus Graphic's).
class Text : public Graphic {
  public:
    Text() {
        addKind(detail::kind::Text);
        color = Color(0.196f, 0.196f, 0.196f, 1.f);
    }
    std::string text;
    Font font;
    int fontSize = 14;
    FontStyle fontStyle = FontStyle::Normal;
    TextAnchor alignment = TextAnchor::UpperLeft;
    float lineSpacing = 1.f;
    bool resizeTextForBestFit = false;
    int resizeTextMinSize = 10;
    int resizeTextMaxSize = 40;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
};
BRAVADA_COMPONENT_KIND(Text)

// A drop shadow of the element on the same object: the element drawn again underneath, offset by
// effectDistance (canvas units, +y up) in effectColor (times the element's alpha when
// useGraphicAlpha). Several may be attached; each enabled one draws, in component order.
// Content fields: "effectColor", "effectDistance", "useGraphicAlpha".
class Shadow : public Component {
  public:
    Shadow() { addKind(detail::kind::Shadow); }
    Color effectColor{0.f, 0.f, 0.f, 0.5f};
    Vector2 effectDistance{1.f, -1.f};
    bool useGraphicAlpha = true;
};
BRAVADA_COMPONENT_KIND(Shadow)

// Corner rounding of the image on the same object, in canvas units. The front end clamps each radius
// to half the shorter side, so a large radius makes a pill or a circle.
// Per corner: radius = (top-left, top-right, bottom-right, bottom-left). Content field: "radius".
class FreeModifier : public Component {
  public:
    FreeModifier() { addKind(detail::kind::FreeModifier); }
    Vector4 radius{0.f};
};
BRAVADA_COMPONENT_KIND(FreeModifier)
// One radius for all four corners. Content field: "radius".
class UniformModifier : public Component {
  public:
    UniformModifier() { addKind(detail::kind::UniformModifier); }
    float radius = 0.f;
};
BRAVADA_COMPONENT_KIND(UniformModifier)
// The corner radii (top-left, top-right, bottom-right, bottom-left) of an object's enabled rounding
// modifier (uniform first, then per-corner), or zeros.
Vector4 cornerRadiiOf(const GameObject* obj);

// Clips what is drawn below it, and the touches they catch, to its rectangle (scroll view viewports),
// rounded as its own object's rounding modifier rounds it. Content field: "softness" (local units:
// what is drawn fades out over this much towards each edge, across x and along y).
class RectMask2D : public Component {
  public:
    RectMask2D() { addKind(detail::kind::RectMask2D); }
    Vector2 softness{0.f};
};
BRAVADA_COMPONENT_KIND(RectMask2D)

// ---- pointer events ------------------------------------------------------------------------------------
struct PointerEventData {
    int pointerId = 0;
    Vector2 position{0.f};                        // screen pixels
    Vector2 delta{0.f};                           // since the previous frame
    Vector2 pressPosition{0.f};                   // where the press began
    GameObject* pointerCurrentRaycast = nullptr;  // the element under the pointer now (may be null)
    GameObject* pointerPress = nullptr;           // the object that took the press
    GameObject* pointerDrag = nullptr;            // the object being dragged
    bool dragging = false;
    bool eligibleForClick = false;
    int clickCount = 0;
    bool used = false;
    void Use() { used = true; }
};

// Handler interfaces: a Behaviour derives from the ones it needs. Each event goes to the first
// object, from the element hit up through its parents, that has an active and enabled behaviour
// handling it; every such behaviour on that object receives it. Disabled handlers receive nothing.
// A press goes to its down handler; the release sends up to the object that took the press and a
// click when the release is over an element whose click handler is that same object. When a drag
// starts on an object other than the one that took the press (a scroll view under a button), that
// object gets its up event at once and no click follows.
class IPointerDownHandler {
  public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& e) = 0;
};
class IPointerUpHandler {
  public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& e) = 0;
};
class IPointerClickHandler {
  public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& e) = 0;
};
class IInitializePotentialDragHandler {
  public:
    virtual ~IInitializePotentialDragHandler() = default;
    virtual void OnInitializePotentialDrag(PointerEventData& e) = 0;
};
class IBeginDragHandler {
  public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& e) = 0;
};
class IDragHandler {
  public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& e) = 0;
};
class IEndDragHandler {
  public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& e) = 0;
};

struct RaycastResult {
    GameObject* gameObject = nullptr;
    Graphic* graphic = nullptr;
    Canvas* canvas = nullptr;  // the root canvas it is drawn with
    Vector2 screenPosition{0.f};
};

// The pointer's input module. Each frame, right after input is sampled (and after scene changes and
// Start), the primary pointer (mouse button 0, or the first touch) is hit-tested and its down, up,
// click and drag events are dispatched, so Update sees consistent state.
class EventSystem {
  public:
    // Is the primary pointer over an interface element that catches touches (the hit test below at
    // the pointer's current position)?
    static bool IsPointerOverGameObject();
    static bool IsPointerOverGameObject(Vector2 screenPoint);
    // Did the primary pointer's current press (pressed this frame, held, or released this frame)
    // begin on an element that catches touches? Hit-tested when the press was dispatched, before any
    // handler ran, so a tap whose click closed its screen (a BACK button, a panel's LATER) is still
    // the interface's in that frame and the next, and never reaches what lay under the screen.
    static bool IsPressOnInterface();
    // Every element at the point that catches touches, topmost first. Honours active objects, enabled
    // elements, raycastTarget, the groups' blocksRaycasts and RectMask2D clipping.
    static void RaycastAll(Vector2 screenPoint, std::vector<RaycastResult>& out);
    static GameObject* RaycastTop(Vector2 screenPoint);  // the topmost, or null
    // Movement in pixels before a press becomes a drag (default 10).
    static int pixelDragThreshold();
    static void setPixelDragThreshold(int px);
    // The object that took the current press, or null.
    static GameObject* currentPressed();
};

// ---- scroll views ---------------------------------------------------------------------------------------
enum class MovementType { Unrestricted, Elastic, Clamped };

// Drags its content inside its viewport (the viewport object, or its own object when none). After a
// release the content keeps its velocity, slowed by decelerationRate per second (inertia), and springs
// back inside the viewport over about `elasticity` seconds. Runs on unscaled time.
// Content fields: "content", "viewport", "horizontal", "vertical", "movementType", "elasticity",
// "inertia", "decelerationRate", "scrollSensitivity".
class ScrollRect : public Behaviour,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler {
  public:
    ScrollRect() { addKind(detail::kind::ScrollRect); }
    Ref<RectTransform> content;
    Ref<RectTransform> viewport;
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;
    bool inertia = true;
    float decelerationRate = 0.135f;
    float scrollSensitivity = 1.f;

    Vector2 velocity() const { return velocity_; }  // canvas units per second
    void setVelocity(const Vector2& v) { velocity_ = v; }
    // 0 at the bottom (left), 1 at the top (right); only meaningful when content is larger.
    Vector2 normalizedPosition() const;
    void setNormalizedPosition(const Vector2& p);
    float verticalNormalizedPosition() const { return normalizedPosition().y; }
    void setVerticalNormalizedPosition(float v);
    float horizontalNormalizedPosition() const { return normalizedPosition().x; }
    void setHorizontalNormalizedPosition(float v);
    void StopMovement() { velocity_ = Vector2(0.f); }
    bool isDragging() const { return dragging_; }

    void OnInitializePotentialDrag(PointerEventData& e) override;
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;
    void LateUpdate() override;
    void OnDisable() override;

  private:
    RectTransform* viewRect() const;
    Vector2 calculateOffset(const Vector2& delta) const;
    void setContentAnchoredPosition(Vector2 p);
    bool screenToViewLocal(Vector2 screen, Vector2& out) const;
    Vector2 velocity_{0.f};
    Vector2 pointerStartLocal_{0.f};
    Vector2 contentStartPosition_{0.f};
    Vector2 prevPosition_{0.f};
    bool dragging_ = false;
};
BRAVADA_COMPONENT_KIND(ScrollRect)

}  // namespace platform
