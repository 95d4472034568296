// Content names and serialised fields of the interface components.
#include "engine/canvas/rect_layout.h"
#include "platform/animatable.h"
#include "platform/canvas.h"
#include "platform/resources.h"

// Binds the interface components to the names that content and animation curves use for them. The
// enum entries name enum values, and the component entries pair a field name with a member pointer
// or, where plain assignment is not enough, with a FieldInfo that holds a read function and a copy
// function. The animatable entries at the end pair a name with a float member or with a getter and
// setter. Stored content refers to these strings, so renaming one cuts off content written with
// the old name.
BRAVADA_ENUM(platform::RenderMode, "ScreenSpaceOverlay", "ScreenSpaceCamera", "WorldSpace");
BRAVADA_ENUM(platform::ScaleMode, "ConstantPixelSize", "ScaleWithScreenSize");
BRAVADA_ENUM(platform::ScreenMatchMode, "MatchWidthOrHeight", "Expand", "Shrink");
BRAVADA_ENUM(platform::ImageType, "Simple", "Sliced", "Tiled", "Filled");
BRAVADA_ENUM(platform::FillMethod, "Horizontal", "Vertical", "Radial90", "Radial180", "Radial360");
BRAVADA_ENUM(platform::HorizontalWrapMode, "Wrap", "Overflow");
BRAVADA_ENUM(platform::VerticalWrapMode, "Truncate", "Overflow");
BRAVADA_ENUM(platform::MovementType, "Unrestricted", "Elastic", "Clamped");

namespace platform {
namespace {
// Goes through RectLayout instead of a member pointer because the value is tied to the record of
// the last layout write. Were that record kept, a rectangle with unchanged anchors would leave
// place() early and the new value would never reach the Transform.
FieldInfo<RectTransform> anchoredPositionField() {
    return {"anchoredPosition",
            [](RectTransform& r, const FieldSource& s) {
                // Zero keeps v defined if the read leaves it untouched; the pivot then sits right
                // on the anchor reference.
                Vector2 v(0.f);
                FieldCodec<Vector2>::read(s, v);
                RectLayout::setStoredAnchoredPosition(r, v);
            },
            [](RectTransform& d, const RectTransform& s, const RefRemap&) {
                // Asks the source for its present value, so one moved through its Transform since
                // the last layout hands over where it is now. The remap goes unused because a
                // vector refers to no other object.
                RectLayout::setStoredAnchoredPosition(d, RectLayout::storedAnchoredPosition(s));
            }};
}
// Loading and copying both use setFillAmount, as the animation entry below does, so whatever the
// setter does to a value applies on all three paths.
FieldInfo<Image> fillAmountField() {
    return {"fillAmount",
            [](Image& i, const FieldSource& s) {
                // If the read leaves v alone, the setter receives 1.
                float v = 1.f;
                FieldCodec<float>::read(s, v);
                i.setFillAmount(v);
            },
            [](Image& d, const Image& s, const RefRemap&) { d.setFillAmount(s.fillAmount()); }};
}
}  // namespace

// Expands to two entries with no trailing comma, so the use must supply the comma before the next
// field. The pointers are to members of Graphic, so it fits only classes derived from it.
#define BRAVADA_GRAPHIC_FIELDS \
    field("color", &Graphic::color), field("raycastTarget", &Graphic::raycastTarget)

BRAVADA_COMPONENT(RectTransform, field("anchorMin", &RectTransform::anchorMin),
                  field("anchorMax", &RectTransform::anchorMax), field("pivot", &RectTransform::pivot),
                  field("sizeDelta", &RectTransform::sizeDelta), anchoredPositionField());
BRAVADA_COMPONENT(Canvas, field("renderMode", &Canvas::renderMode),
                  field("sortingOrder", &Canvas::sortingOrder),
                  field("overrideSorting", &Canvas::overrideSorting),
                  field("worldCamera", &Canvas::worldCamera), field("planeDistance", &Canvas::planeDistance));
BRAVADA_COMPONENT(CanvasScaler, field("uiScaleMode", &CanvasScaler::uiScaleMode),
                  field("scaleFactor", &CanvasScaler::scaleFactor),
                  field("referenceResolution", &CanvasScaler::referenceResolution),
                  field("screenMatchMode", &CanvasScaler::screenMatchMode),
                  field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight),
                  field("referencePixelsPerUnit", &CanvasScaler::referencePixelsPerUnit));
// alpha appears again among the animatable entries: the two lists are separate, and a field needs
// an entry in each to be both stored and animated.
BRAVADA_COMPONENT(CanvasGroup, field("alpha", &CanvasGroup::alpha),
                  field("interactable", &CanvasGroup::interactable),
                  field("blocksRaycasts", &CanvasGroup::blocksRaycasts),
                  field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups));
// The content name "imageType" maps to the member called type.
BRAVADA_COMPONENT(Image, BRAVADA_GRAPHIC_FIELDS, field("sprite", &Image::sprite),
                  field("imageType", &Image::type), field("fillMethod", &Image::fillMethod),
                  field("fillOrigin", &Image::fillOrigin), fillAmountField(),
                  field("fillClockwise", &Image::fillClockwise),
                  field("preserveAspect", &Image::preserveAspect));
BRAVADA_COMPONENT(RawImage, BRAVADA_GRAPHIC_FIELDS, field("texture", &RawImage::texture),
                  field("uvRect", &RawImage::uvRect));
BRAVADA_COMPONENT(Text, BRAVADA_GRAPHIC_FIELDS, field("text", &Text::text), field("font", &Text::font),
                  field("fontSize", &Text::fontSize), field("fontStyle", &Text::fontStyle),
                  field("alignment", &Text::alignment), field("lineSpacing", &Text::lineSpacing),
                  field("resizeTextForBestFit", &Text::resizeTextForBestFit),
                  field("resizeTextMinSize", &Text::resizeTextMinSize),
                  field("resizeTextMaxSize", &Text::resizeTextMaxSize),
                  field("horizontalOverflow", &Text::horizontalOverflow),
                  field("verticalOverflow", &Text::verticalOverflow));
#undef BRAVADA_GRAPHIC_FIELDS
BRAVADA_COMPONENT(Shadow, field("effectColor", &Shadow::effectColor),
                  field("effectDistance", &Shadow::effectDistance),
                  field("useGraphicAlpha", &Shadow::useGraphicAlpha));
BRAVADA_COMPONENT(FreeModifier, field("radius", &FreeModifier::radius));
BRAVADA_COMPONENT(UniformModifier, field("radius", &UniformModifier::radius));
BRAVADA_COMPONENT(RectMask2D, field("softness", &RectMask2D::softness));
BRAVADA_COMPONENT(ScrollRect, field("content", &ScrollRect::content),
                  field("viewport", &ScrollRect::viewport), field("horizontal", &ScrollRect::horizontal),
                  field("vertical", &ScrollRect::vertical), field("movementType", &ScrollRect::movementType),
                  field("elasticity", &ScrollRect::elasticity), field("inertia", &ScrollRect::inertia),
                  field("decelerationRate", &ScrollRect::decelerationRate),
                  field("scrollSensitivity", &ScrollRect::scrollSensitivity));

// Floats animation curves may drive ("CanvasGroup.alpha", "Image.alpha").
BRAVADA_ANIMATABLE_FIELD(CanvasGroup, "alpha", &CanvasGroup::alpha);
// Writes only the alpha channel: colour (1, 0.5, 0, 1) driven to 0.25 becomes (1, 0.5, 0, 0.25).
// Image has no alpha field of its own in content; there it is part of "color".
BRAVADA_ANIMATABLE(
    Image, "alpha", [](const Image& g) { return g.color.a; }, [](Image& g, float v) { g.color.a = v; });
BRAVADA_ANIMATABLE(
    Image, "fillAmount", [](const Image& g) { return g.fillAmount(); },
    [](Image& g, float v) { g.setFillAmount(v); });
BRAVADA_ANIMATABLE(
    RawImage, "alpha", [](const RawImage& g) { return g.color.a; },
    [](RawImage& g, float v) { g.color.a = v; });
// The lambdas take the concrete class, so another Graphic class needs its own entry.
BRAVADA_ANIMATABLE(
    Text, "alpha", [](const Text& g) { return g.color.a; }, [](Text& g, float v) { g.color.a = v; });

}  // namespace platform
