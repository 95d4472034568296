/*
 * Builds the look of interface buttons from their settings and runs what happens when one is
 * pressed. ButtonScript::Awake hands its Button a link back to itself and starts Init, which
 * applies corners, colours, icon, size, effects and caption to the layers of images. The steps
 * share state: SetSize stores measurements that the gloss effect uses and sets the front width
 * that SetText reads, so it has to run before them. ButtonClick works separately, turning pointer
 * events into a shrink and regrow animation and a call of onClick. BarDesign rounds bars by the
 * global shape setting.
 */
#include "ui_kit/button.h"

#include <cctype>

#include "platform/math.h"
#include "platform/time.h"
#include "state/config.h"
#include "state/sa.h"
#include "ui_kit/popups.h"

using platform::field;
using platform::GameObject;
using platform::Image;
using platform::operation;
using platform::RectTransform;
using platform::Vector2;
using platform::Vector3;

namespace StandardAssets {

std::vector<platform::FieldInfo<Button>> Button::bravadaFields() {
    return {field("uiButtonSize", &Button::uiButtonSize),
            field("uiColor", &Button::uiColor),
            field("uiVFX", &Button::uiVFX),
            field("shapeDesign", &Button::shapeDesign),
            field("buttonHeight", &Button::buttonHeight),
            field("iconOn", &Button::iconOn),
            field("uiIcon", &Button::uiIcon),
            field("transparentButton", &Button::transparentButton),
            field("iconBack", &Button::iconBack),
            field("text", &Button::text),
            field("background", &Button::background),
            field("back", &Button::back),
            field("front", &Button::front),
            field("icon", &Button::icon),
            field("icons", &Button::icons),
            field("buttonText", &Button::buttonText),
            field("vfxGloss", &Button::vfxGloss),
            field("vfxGlow", &Button::vfxGlow),
            field("setIconColor", &Button::setIconColor),
            field("backColor", &Button::backColor),
            field("iconColor", &Button::iconColor)};
}

BRAVADA_COMPONENT(ButtonScript, field("button", &ButtonScript::button),
                  operation("Init", &ButtonScript::Init));
BRAVADA_COMPONENT(ButtonChild, field("uiColorDesign", &ButtonChild::uiColorDesign));
BRAVADA_COMPONENT(BarDesign, operation("Init", &BarDesign::Init));
BRAVADA_COMPONENT(ButtonClick, field("onClick", &ButtonClick::onClick),
                  field("oneTime", &ButtonClick::oneTime),
                  operation("CallFunction", &ButtonClick::CallFunction));

namespace {
// Gives null both for an empty reference and for an object without an Image, so callers can skip
// incomplete layers with one test.
Image* imageOf(const platform::Ref<GameObject>& r) {
    GameObject* g = r.get();
    return g ? g->GetComponent<Image>() : nullptr;
}
void paint(const std::vector<platform::Ref<GameObject>>& layer, const platform::Color& c) {
    for (const auto& r : layer)
        if (Image* i = imageOf(r)) i->color = c;
}
void setActive(const std::vector<platform::Ref<GameObject>>& layer, bool on) {
    for (const auto& r : layer)
        if (GameObject* g = r.get()) g->SetActive(on);
}
void setSize(const std::vector<platform::Ref<GameObject>>& layer, float w, float h) {
    for (const auto& r : layer)
        if (GameObject* g = r.get())
            if (auto* rt = g->GetComponent<RectTransform>()) rt->sizeDelta = Vector2(w, h);
}
void setRadius(const std::vector<platform::Ref<GameObject>>& layer, float radius) {
    for (const auto& r : layer)
        if (GameObject* g = r.get())
            if (auto* m = g->GetComponent<platform::FreeModifier>()) m->radius = platform::Vector4(radius);
}
// Interface objects move through their layout rectangle, others through their transform.
void setLocalXY(platform::Transform* t, float x, float y) {
    // The plain transform branch also resets the local z to 0.
    if (auto* rt = t->gameObject()->GetComponent<RectTransform>())
        rt->setAnchoredPosition(Vector2(x, y));
    else
        t->setLocalPosition(Vector3(x, y, 0.f));
}
}  // namespace

void ButtonScript::Awake() {
    // Init returns at once without an owner, so the link must be set first.
    button.buttonScript = this;
    button.Init();
}

void Button::Init(ButtonScript* owner) {
    buttonScript = owner;
    Init();
}

// The order carries dependencies: AdjustText upper-cases text before SetText shows it, and SetSize
// must come before SetVFX, which places the gloss at d.e, and before SetText, which measures the
// front layer. Without an owner nothing happens.
void Button::Init() {
    ButtonScript* owner = buttonScript.get();
    if (!owner) return;
    buttonTransform = owner->transform();
    // Only the first child is scaled, not the button's own transform, which ButtonClick may be
    // animating. With no child this is null, and SetButtonDesign and SetScaling do nothing.
    scalingTransform = owner->transform()->childCount() > 0 ? owner->transform()->GetChild(0) : nullptr;
    // Corners are set only once the shared Resources object exists; otherwise the layers keep the
    // radii they have.
    if (Resources::scr) SetCorners(Resources::GetShape(shapeDesign));
    SetColors();
    SetIcon();
    AdjustText();
    SetSize();
    SetVFX(true);
    SetDesign();
    SetButtonDesign();
    SetText(text);
    SetScaling();
}

// A Round button ignores the shape's radii and uses 100 on all four layers.
void Button::SetCorners(const DataBlock& radii) {
    const bool round = uiButtonSize == UIButtonSize::Round;
    setRadius(background, round ? 100.f : radii.a);
    setRadius(back, round ? 100.f : radii.b);
    setRadius(front, round ? 100.f : radii.c);
    setRadius(icon, round ? 100.f : radii.d);
}

// Palette entries 0 to 3 colour the four layers in turn, and SetGlow takes entries 2 and 5, so a
// palette needs at least six. With setIconColor on, backColor replaces entry 3 behind the icon.
void Button::SetColors() {
    const Resources::Palette& p = Resources::GetColors(uiColor);
    paint(background, p[0]);
    paint(back, p[1]);
    paint(front, p[2]);
    paint(icon, setIconColor ? backColor : p[3]);
}

void Button::SetIcon() {
    setActive(icon, iconOn);
    for (const auto& r : icons) {
        IconScript* s = r.get();
        if (!s) continue;
        s->uiShadow = UIShadow::None;
        s->Init(uiIcon, false);
        // The custom colour is applied after the icon's Init so that it has the last word.
        if (setIconColor)
            if (Image* i = s->GetComponent<Image>()) i->color = iconColor;
    }
}

// Changes the stored text itself, not just the label. A caption passed to SetText later is shown
// as given. The cast to unsigned char is required because toupper is undefined for negative
// values.
void Button::AdjustText() {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (platform::Text* t = buttonText.get())
        if (auto* ts = t->GetComponent<TextScript>()) ts->textShadow = UIShadow::None;
}

// d.a, d.b and d.c become the widths of background, back and front, d.d the icon's x and d.e the
// gloss position. With sideScaling 40, Medium gives 360, 345, 345, -135 and 245. From XSmall to
// Large each step adds 50 to the widths and moves the icon and the gloss 25 further out. A size
// outside the cases leaves d as it was.
void Button::SetSize() {
    const float s = Config::DesignSettings::sideScaling;
    switch (uiButtonSize) {
        case UIButtonSize::XSmall:
            d.a = s + 220, d.b = s + 205, d.c = s + 205, d.d = -0.5f * s - 65, d.e = s + 155;
            break;
        case UIButtonSize::Small:
            d.a = s + 270, d.b = s + 255, d.c = s + 255, d.d = -0.5f * s - 90, d.e = s + 180;
            break;
        case UIButtonSize::Medium:
            d.a = s + 320, d.b = s + 305, d.c = s + 305, d.d = -0.5f * s - 115, d.e = s + 205;
            break;
        case UIButtonSize::Large:
            d.a = s + 370, d.b = s + 355, d.c = s + 355, d.d = -0.5f * s - 140, d.e = s + 230;
            break;
        case UIButtonSize::Round:
            d.a = 90, d.b = 75, d.c = 75, d.d = 0, d.e = s + 50;
            break;
        case UIButtonSize::SmallIcon:
            d.a = s + 220, d.b = s + 205, d.c = s + 205, d.d = 0, d.e = s + 155;
            break;
        default:
            break;
    }
    h.a = 90.f;
    h.b = 75.f;
    // Both heights grow by the same amount, so the background stays 15 taller than the inner
    // layers: biggest gives 130 and 115.
    const float extra = buttonHeight == UIButtonHeight::big       ? 20.f
                        : buttonHeight == UIButtonHeight::biggest ? 40.f
                                                                  : 0.f;
    h.a += extra;
    h.b += extra;
    // In every size listed above d.b is 15 less than d.a, so with the outer design the back layer
    // becomes exactly as wide as the background.
    if (Config::DesignSettings::uiColorDesign == UIColorDesign::outer) d.b += 15.f;
    setSize(background, d.a, h.a);
    setSize(back, d.b, h.b);
    setSize(front, d.c, h.b);
    for (const auto& r : icon)
        if (GameObject* g = r.get()) setLocalXY(g->transform(), d.d, g->transform()->localPosition().y);
}

// Despite its name, passing true for empty turns on the effect chosen in uiVFX, while false only
// switches both off. Switching both off first means that no more than one of them runs.
void Button::SetVFX(bool empty) {
    SetGloss(false);
    SetGlow(false);
    if (!empty) return;
    if (uiVFX == UIVFX::glow)
        SetGlow(true);
    else if (uiVFX == UIVFX::gloss)
        SetGloss(true);
}

// Reads d.e, so SetSize must have run. The whole gloss object is switched, whereas SetGlow
// switches only its component.
void Button::SetGloss(bool activate) {
    for (const auto& r : vfxGloss) {
        StandardAssets::vfxGloss* g = r.get();
        if (!g) continue;
        g->gameObject()->SetActive(activate);
        g->SetStart(d.e);
        setLocalXY(g->transform(), d.e, g->transform()->localPosition().y);
        g->startAnimate = activate;
    }
}

void Button::SetGlow(bool activate) {
    const Resources::Palette& p = Resources::GetColors(uiColor);
    for (const auto& r : vfxGlow) {
        StandardAssets::vfxGlow* g = r.get();
        if (!g) continue;
        g->setEnabled(activate);
        g->startColor = p[2];
        g->endColor = p[5];
        g->startAnimate = activate;
    }
}

// A transparent button hides background and back and gives the front the transparent colour. The
// other branch repaints all the layers, so a button that stops being transparent gets its colours
// back.
void Button::SetDesign() {
    const bool withBackground = Config::DesignSettings::buttonBackground;
    setActive(background, !transparentButton && withBackground);
    setActive(back, !transparentButton);
    if (transparentButton)
        paint(front, Resources::GetTransparentImageColor());
    else
        SetColors();
    // Called after the effects step in Init, so this decides the final state: a transparent button
    // ends with neither effect.
    SetVFX(!transparentButton);
    // Only the Image component is switched here; whether the icon object itself is active stays as
    // SetIcon left it.
    for (const auto& r : icon)
        if (Image* i = imageOf(r)) i->setEnabled(iconBack);
}

void Button::SetButtonDesign() {
    platform::Transform* s = scalingTransform.get();
    if (!s) return;
    // Children carrying a ButtonChild are variants for one colour design, and those matching the
    // global setting are shown. Children without one are left alone.
    for (platform::Transform* child : s->children())
        if (auto* bc = child->gameObject()->GetComponent<ButtonChild>())
            child->gameObject()->SetActive(bc->uiColorDesign == Config::DesignSettings::uiColorDesign);
}

void Button::SetText(const std::string& caption) {
    platform::Text* t = buttonText.get();
    if (!t) return;
    // These two sizes have no room for a caption, so the label is hidden and the passed text is
    // not stored.
    if (uiButtonSize == UIButtonSize::Round || uiButtonSize == UIButtonSize::SmallIcon) {
        t->gameObject()->SetActive(false);
        return;
    }
    t->gameObject()->SetActive(true);
    t->text = caption;
    Vector2 size(0.f);
    if (!front.empty())
        if (GameObject* f = front.front().get())
            if (auto* rt = f->GetComponent<RectTransform>()) size = rt->sizeDelta;
    auto* rt = t->GetComponent<RectTransform>();
    if (!rt) return;
    // The caption is fitted to the front layer. For a front 305 wide, an icon leaves 210 for the
    // text, shifted 32.5 to the right; without one it gets 275, centred at 0.
    if (iconOn) {
        setLocalXY(t->transform(), 32.5f, 0.f);
        rt->sizeDelta = Vector2(size.x - 95.f, size.y);
    } else {
        setLocalXY(t->transform(), 0.f, 0.f);
        rt->sizeDelta = Vector2(size.x - 30.f, size.y);
    }
}

void Button::SetScaling() {
    if (platform::Transform* s = scalingTransform.get())
        s->setLocalScale(Vector3(Config::DesignSettings::buttonScaling));
}

// ---- bars ----------------------------------------------------------------------------------------------
void BarDesign::SetCorner() {
    auto* m = GetComponent<platform::UniformModifier>();
    auto* rt = GetComponent<RectTransform>();
    if (!m || !rt) return;
    const float height = rt->rect().height;
    // The radius is a fraction of the bar's actual height: 40 high gives 20 for round, 10 for
    // rounded and 5 for edge. Other shapes keep the radius already set.
    switch (Config::DesignSettings::uiShapeDesign) {
        case UIShapeDesign::round:
            m->radius = height * 0.5f;
            break;
        case UIShapeDesign::rounded:
            m->radius = height * 0.25f;
            break;
        case UIShapeDesign::edge:
            m->radius = height * 0.125f;
            break;
        default:
            break;
    }
}

// ---- the press ------------------------------------------------------------------------------------------
void ButtonClick::OnPointerDown(platform::PointerEventData&) {
    if (!tr) tr = transform();
    // The resting scale is recorded on the first press only. Taking it on each press could catch
    // the button half shrunk, and it would then settle a little smaller each time.
    if (!firstDown) {
        currentScale = tr->localScale();
        firstDown = true;
    }
    startAnimate = true;
    animateUp = false;
    SA::PlayHaptic(platform::HapticTypes::LightImpact);
}

// A release only reverses the direction; LateUpdate carries the button back to its resting scale
// from wherever it had got to.
void ButtonClick::OnPointerUp(platform::PointerEventData&) {
    animateUp = true;
}

void ButtonClick::OnPointerClick(platform::PointerEventData&) {
    CallFunction();
}

// With oneTime set, calls after the first do nothing, whether they come from a click or from the
// registered operation.
void ButtonClick::CallFunction() {
    if (oneTime && once) return;
    onClick.Invoke();
    // After the calls: a press that turns sound on is heard, one that turns it off is not.
    SA::PlaySound(SA::Sounds::button);
    Invoke(&ButtonClick::Delay, vibSpacing);
    // vib goes false below, so further calls give no haptic until it is set again.
    if (vib) SA::PlayHaptic(platform::HapticTypes::MediumImpact);
    once = true;
    vib = false;
}

void ButtonClick::LateUpdate() {
    if (!startAnimate) return;
    platform::Transform* t = tr.get();
    if (!t) return;
    // Unscaled time keeps the press animation independent of the game's time scale. The scale
    // moves by 3 per second, so a frame of 0.02 s changes it by up to 0.06.
    const float step = 3.f * platform::Time::unscaledDeltaTime();
    const Vector3 target =
        animateUp ? currentScale : currentScale * Config::AnimationSettings::animationPopupScaleDown;
    t->setLocalScale(platform::math::MoveTowards(t->localScale(), target, step));
    // The animation ends only after a release. While the button is held, it stays at the shrunken
    // target and this method keeps running.
    if (animateUp && Reached(t->localScale(), currentScale)) {
        animateUp = false;
        startAnimate = false;
    }
}

}  // namespace StandardAssets
