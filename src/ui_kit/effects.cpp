/*
 * Writes the design's colours, sprites, font and gradient into scene elements, and moves the few
 * that are animated. The painting methods work once per call, copying a value from the shared
 * resources or settings into an image or text, so a changed design shows only after they run
 * again. The animated components hold a progress value that a per-frame method advances and turns
 * into a position, colour or opacity. Gloss and glow use unscaled time and go on while the game is
 * slowed; the speech bubble follows game time.
 */
#include "ui_kit/effects.h"

#include <cctype>

#include "platform/math.h"
#include "platform/random.h"
#include "platform/time.h"
#include "state/color_util.h"
#include "state/config.h"

using platform::Color;
using platform::field;
using platform::operation;
using platform::Vector2;
using platform::Vector3;

BRAVADA_ENUM(StandardAssets::UIGradient::SkyColor, "blue", "orange", "green", "purple", "red", "space",
             "beach")

namespace StandardAssets {

BRAVADA_COMPONENT(SetColor, field("color", &SetColor::color), field("background", &SetColor::background),
                  field("back", &SetColor::back), field("front", &SetColor::front),
                  field("icon", &SetColor::icon), field("gloss", &SetColor::gloss),
                  operation("Init", &SetColor::Init));
BRAVADA_COMPONENT(TransparentImageColor, field("thisImage", &TransparentImageColor::thisImage),
                  operation("Init", &TransparentImageColor::Init));
BRAVADA_COMPONENT(IconScript, field("uiIcon", &IconScript::uiIcon), field("uiShadow", &IconScript::uiShadow),
                  field("image", &IconScript::image));
BRAVADA_COMPONENT(TextScript, field("textShadow", &TextScript::textShadow), field("text", &TextScript::text),
                  operation("AdjustText", &TextScript::AdjustText));
BRAVADA_COMPONENT(vfxGloss, field("startPos", &vfxGloss::startPos), field("endPos", &vfxGloss::endPos),
                  field("startAnimate", &vfxGloss::startAnimate));
BRAVADA_COMPONENT(vfxGlow, field("startColor", &vfxGlow::startColor), field("endColor", &vfxGlow::endColor),
                  field("startAnimate", &vfxGlow::startAnimate));
BRAVADA_COMPONENT_NAMED(UIGradient, "UIGradient", field("colorTop", &UIGradient::colorTop),
                        field("colorBottom", &UIGradient::colorBottom),
                        field("qualitySize", &UIGradient::qualitySize), field("sky", &UIGradient::sky),
                        field("skyColor", &UIGradient::skyColor), operation("Refresh", &UIGradient::Refresh));
BRAVADA_COMPONENT(IconEffect, field("objSpeech", &IconEffect::objSpeech), field("spr", &IconEffect::spr),
                  field("icon", &IconEffect::icon), field("cg", &IconEffect::cg),
                  operation("SetSpeech", &IconEffect::SetSpeech));

// ---- colours ------------------------------------------------------------------------------------------
void SetColor::SetColors(UIColors c) {
    colors = &Resources::GetColors(c);
    const std::vector<platform::Ref<platform::Image>>* layers[] = {&background, &back, &front, &icon, &gloss};
    // The array's order is the palette's order. Colours are copied into the images, so these keep
    // theirs when the shared buffer later holds another palette.
    for (std::size_t i = 0; i < 5; ++i)
        for (const auto& r : *layers[i])
            if (platform::Image* img = r.get()) img->color = (*colors)[i];
}

void TransparentImageColor::SetImageColor() {
    if (!thisImage) thisImage = GetComponent<platform::Image>();
    if (platform::Image* img = thisImage.get()) img->color = Resources::GetTransparentImageColor();
}

void IconScript::Init(UIIcon icon, bool withShadow) {
    const Resources* r = Resources::scr.get();
    if (!r) return;
    image = GetComponent<platform::Image>();
    platform::Image* img = image.get();
    if (!img) return;
    img->sprite = r->GetIcon(icon);
    // Recorded only once the sprite is set, so an early return leaves the previous icon noted.
    uiIcon = icon;
    if (withShadow) Resources::SetShadow(img->gameObject(), uiShadow);
}

void TextScript::Init(bool) {
    text = GetComponent<platform::Text>();
}

void TextScript::AdjustText() {
    if (!text) text = GetComponent<platform::Text>();
    platform::Text* t = text.get();
    if (!t) return;
    t->font = Resources::GetFont();
    // The cast is required: std::toupper is undefined for negative values, which a byte above 127
    // can become as a plain char. The caption is changed in place, byte by byte.
    for (char& c : t->text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (Config::DesignSettings::uiFont == UIFont::Sans) t->fontStyle = platform::FontStyle::Bold;
}

// ---- gloss and glow -----------------------------------------------------------------------------------
void vfxGloss::SetStart(float xPos) {
    startPos = Vector2(-xPos, 0.f);
    endPos = Vector2(xPos, 0.f);
    // place does nothing while tr is empty, so it is set here for a call that comes before Start.
    tr = transform();
    place(Vector2(-xPos, 0.f));
}

void vfxGloss::place(const Vector2& p) {
    platform::Transform* t = tr.get();
    if (!t) return;
    if (auto* rt = GetComponent<platform::RectTransform>())
        rt->setAnchoredPosition(p);
    else
        t->setLocalPosition(Vector3(p.x, p.y, 0.f));
}

void vfxGloss::LateUpdate() {
    if (!startAnimate) return;
    const float dt = platform::Time::unscaledDeltaTime();
    // The easing covers the bulk of the way but alone would only creep towards 1; the small
    // constant step closes the rest, so the comparison below can succeed. With dt = 0.1 the first
    // frame goes from 0 to 0.0075 and then to about 0.231. A full sweep takes roughly one and a
    // half seconds.
    scalar = platform::math::MoveTowards(scalar, 1.f, 0.075f * dt);
    scalar += (1.f - scalar) * std::min(1.f, 2.25f * dt);
    const Vector2 p = platform::math::Lerp(startPos, endPos, scalar);
    place(p);
    if (scalar == 1.f) scalar = 0.f;
}

void vfxGlow::Update() {
    if (!startAnimate) return;
    const float dt = platform::Time::unscaledDeltaTime();
    const float target = animateUp ? 1.f : 0.f;
    // Eases first, then takes a linear step that lands on the target and lets the direction flip.
    // Both rates are 1 per second, so each way takes about 0.7 seconds.
    scalar += (target - scalar) * std::min(1.f, dt);
    scalar = platform::math::MoveTowards(scalar, target, dt);
    if (scalar == target) animateUp = !animateUp;
    if (platform::Image* img = image.get()) img->color = platform::math::Lerp(startColor, endColor, scalar);
}

// ---- the background gradient --------------------------------------------------------------------------
void UIGradient::OnDestroy() {
    // Another gradient may have registered itself before this one goes, so only the own entry is
    // cleared.
    if (uiGradient.get() == this) uiGradient = nullptr;
}

// The order matters: SetSkyColor chooses the two colours that SetColor bakes into the texture, and
// SetColor hands that texture to the image found here.
void UIGradient::Refresh() {
    uiGradient = this;
    img = GetComponent<platform::RawImage>();
    // A background never takes a tap meant for the screen in front of it.
    if (platform::RawImage* r = img.get()) r->raycastTarget = false;
    SetSkyColor();
    SetColor();
}

void UIGradient::SetSkyColor() {
    if (!sky) return;
    auto set = [this](Color top, Color bottom) {
        colorTop = top;
        colorBottom = bottom;
    };
    switch (skyColor) {
        case SkyColor::blue:
            set(HSVDegreesToRGB(210, 0.875f, 1), HSVDegreesToRGB(195, 0.375f, 1));
            break;
        case SkyColor::orange:
            set(HSVDegreesToRGB(25, 0.875f, 1), HSVDegreesToRGB(50, 0.375f, 1));
            break;
        case SkyColor::green:
            set(HSVDegreesToRGB(160, 0.875f, 0.875f), HSVDegreesToRGB(75, 0.375f, 1));
            break;
        case SkyColor::purple:
            set(HSVDegreesToRGB(280, 0.875f, 1), HSVDegreesToRGB(320, 0.375f, 1));
            break;
        case SkyColor::red:
            set(HSVDegreesToRGB(345, 0.875f, 1), HSVDegreesToRGB(15, 0.375f, 1));
            break;
        case SkyColor::space:
            set(HSVDegreesToRGB(220, 1, 0.25f), HSVDegreesToRGB(205, 1, 0.25f));
            break;
        case SkyColor::beach:
            set(HSVDegreesToRGB(320, 0.75f, 1), HSVDegreesToRGB(50, 0.75f, 1));
            break;
        default:
            break;
    }
}

void UIGradient::SetColor() {
    const int q = std::max(1, qualitySize);
    const bool thirds = Config::DesignSettings::backgroundColor == BackgroundColor::drittel;
    // With drittel, two thirds of the rows stay plain: for q = 20 that is 40 rows of colorBottom
    // below 20 rows of gradient, 60 in all.
    const int plain = thirds ? 2 * q : 0;
    auto tex = std::make_shared<platform::Texture2D>(1, plain + q);
    // Clamping keeps the filter from blending the top row with the bottom one at the edges.
    tex->wrapMode = platform::TextureWrapMode::Clamp;
    tex->filterMode = platform::FilterMode::Trilinear;
    for (int y = 0; y < plain; ++y) tex->SetPixel(0, y, colorBottom);
    for (int i = 0; i < q; ++i) {
        // Starts at 0, so the gradient joins the plain rows without a step, and ends just short of
        // colorTop: 19/20 = 0.95 for q = 20.
        const float t = static_cast<float>(i) / static_cast<float>(q);
        tex->SetPixel(0, plain + i, platform::math::Lerp(colorBottom, colorTop, t));
    }
    tex->Apply();
    backgroundTexture = tex;
    if (platform::RawImage* r = img.get()) r->texture = backgroundTexture;
}

// ---- the speech bubble ---------------------------------------------------------------------------------
void IconEffect::SetSpeech() {
    platform::GameObject* bubble = objSpeech.get();
    if (!bubble) return;
    // A new icon is drawn only while the bubble is hidden; speaking again during display keeps the
    // icon but restarts the full second at full opacity. An empty list leaves the icon as it is.
    if (!bubble->activeSelf() && !spr.empty())
        if (platform::Image* i = icon.get())
            i->sprite =
                spr[static_cast<std::size_t>(platform::Random::Range(0, static_cast<int>(spr.size())))];
    bubble->SetActive(true);
    // Update switches this object off after a fade and cannot run again until it is switched on
    // here.
    gameObject()->SetActive(true);
    if (platform::CanvasGroup* g = cg.get()) g->alpha = 1.f;
    f = 0.f;
    fadeBack = false;
}

void IconEffect::SetFade() {
    f += platform::Time::deltaTime();
    if (f >= 1.f) {
        f = 0.f;
        fadeBack = true;
    }
}

void IconEffect::Update() {
    platform::GameObject* bubble = objSpeech.get();
    if (fadeBack) {
        platform::CanvasGroup* g = cg.get();
        // Two units a second: a full fade takes half a second. Without a canvas group the bubble
        // is hidden at once.
        if (g) g->alpha = platform::math::MoveTowards(g->alpha, 0.f, 2.f * platform::Time::deltaTime());
        if (!g || g->alpha <= 0.f) {
            fadeBack = false;
            if (bubble) bubble->SetActive(false);
        }
    } else if (bubble && bubble->activeSelf()) {
        SetFade();
    }
    // A faded bubble switches its holder off: a crowd of hidden bubbles costs no turning and no
    // canvas work until the next speech.
    if (!bubble || !bubble->activeSelf()) {
        gameObject()->SetActive(false);
        return;
    }
    if (platform::Camera* cam = platform::Camera::main()) {
        const Vector3 to = cam->transform()->position() - transform()->position();
        // A camera at the bubble's own position gives no direction to face.
        if (platform::math::SqrMagnitude(to) > 1e-8f) transform()->setForward(to);
    }
}

}  // namespace StandardAssets
