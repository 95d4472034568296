/*
 * Supplies the interface's colours, corner radii, icons, font and shadows. The fixed palettes are
 * computed at compile time; GetColors copies one into a single static buffer and then lays the
 * configured outline over entry 0. The transparent colour, the radii and the shadows read
 * Config::DesignSettings on each call, so a changed setting shows only once the caller asks again.
 * GetFont goes through scr and so depends on Init having run, while GetIcon reads the instance it
 * is called on.
 */
#include "ui_kit/resources.h"

#include "state/color_util.h"
#include "state/config.h"
#include "state/sa.h"

using platform::Color;
using platform::field;

namespace StandardAssets {

BRAVADA_COMPONENT(Resources, field("fonts", &Resources::fonts), field("game", &Resources::game));

std::vector<platform::FieldInfo<Resources::Icons>> Resources::Icons::bravadaFields() {
    return {field("ad", &Icons::ad),         field("shop", &Icons::shop),
            field("lock", &Icons::lock),     field("settings", &Icons::settings),
            field("haptic", &Icons::haptic), field("sound", &Icons::sound),
            field("back", &Icons::back),     field("restart", &Icons::restart),
            field("alert", &Icons::alert),   field("x", &Icons::x),
            field("timer", &Icons::timer)};
}

void Resources::Init() {
    // The latest instance to run this is the one GetFont reads; an earlier registration is simply
    // replaced.
    scr = this;
}

namespace {
// Hue is in degrees, saturation and value run from 0 to 1. Alpha is fixed at 1, so every colour
// built through this is opaque.
constexpr Color hsv(float degrees, float s, float v) {
    return HSVDegreesToRGB(degrees, s, v, 1.f);
}

// Entries 0 to 5 of every palette before the outline replaces entry 0.
constexpr Resources::Palette kBlue{hsv(218, 1, 0.5f), hsv(218, 1, 1),     hsv(202, 1, 1),
                                   hsv(210, 1, 1),    hsv(190, 0.25f, 1), hsv(170, 1, 1)};
constexpr Resources::Palette kGold{hsv(22, 1, 0.5f), hsv(22, 1, 1),     hsv(38, 1, 1),
                                   hsv(35, 1, 1),    hsv(45, 0.25f, 1), hsv(45, 1, 1)};
constexpr Resources::Palette kGreen{hsv(165, 1, 0.25f), hsv(165, 1, 0.5f), hsv(145, 1, 0.825f),
                                    hsv(155, 1, 0.65f), hsv(80, 1, 1),     hsv(70, 1, 1)};
constexpr Resources::Palette kRed{hsv(340, 1, 0.375f), hsv(340, 1, 0.875f), hsv(0, 0.75f, 1),
                                  hsv(345, 1, 0.875f), hsv(345, 1, 1),      hsv(10, 1, 1)};
constexpr Resources::Palette kPurple{hsv(270, 1, 0.5f), hsv(270, 1, 1), hsv(285, 1, 1),
                                     hsv(290, 1, 1),    hsv(345, 1, 1), hsv(345, 1, 1)};
constexpr Resources::Palette kOrange{hsv(10, 1, 0.5f), hsv(10, 1, 1), hsv(25, 1, 1),
                                     hsv(20, 1, 1),    hsv(35, 1, 1), hsv(35, 1, 1)};
// With saturation 0 the hue has no effect, so these greys come from the value alone: 0.25, 0.5,
// 0.625 twice, then white.
constexpr Resources::Palette kGrey{hsv(0, 0, 0.25f),  hsv(0, 0, 0.5f), hsv(0, 0, 0.625f),
                                   hsv(0, 0, 0.625f), Color::white(),  Color::white()};
// `dark` and unknown values: blue with a bright outline.
constexpr Resources::Palette kFallback{hsv(218, 1, 1), hsv(218, 1, 1),     hsv(202, 1, 1),
                                       hsv(210, 1, 1), hsv(190, 0.25f, 1), hsv(170, 1, 1)};
}  // namespace

// A function-local static is built on first use, so a caller never meets it unconstructed,
// whatever the order of static initialisation.
Resources::Palette& Resources::buffer() {
    // Transparent black until the first palette is written.
    static Palette colors{Color::clear(), Color::clear(), Color::clear(),
                          Color::clear(), Color::clear(), Color::clear()};
    return colors;
}

Resources::Palette& Resources::GetColors(UIColors color) {
    Palette& out = buffer();
    // Each assignment copies a whole palette, so the outline step below alters the buffer and
    // never the constants.
    switch (color) {
        case UIColors::blue:
            out = kBlue;
            break;
        case UIColors::gold:
            out = kGold;
            break;
        case UIColors::green:
            out = kGreen;
            break;
        case UIColors::red:
            out = kRed;
            break;
        case UIColors::purple:
            out = kPurple;
            break;
        case UIColors::orange:
            out = kOrange;
            break;
        case UIColors::pink:
            // No palette of its own: black, and the glow entry keeps what the last palette left.
            for (int i = 0; i < 5; ++i) out[static_cast<std::size_t>(i)] = Color::black();
            break;
        case UIColors::grey:
            out = kGrey;
            break;
        default:
            out = kFallback;
            break;
    }
    // This must follow the palette copy, which would otherwise overwrite entry 0 again. Grey with
    // a white outline ends as white, 0.5, 0.625, 0.625, white, white; with the colored outline
    // entry 0 stays at the 0.25 grey.
    switch (Config::DesignSettings::uiOutline) {
        case UIDesignOutline::white:
            out[0] = Color::white();
            break;
        case UIDesignOutline::black:
            out[0] = Color::black();
            break;
        case UIDesignOutline::green:
            out[0] = hsv(150, 1, 0.75f);
            break;
        case UIDesignOutline::red:
            out[0] = hsv(350, 1, 0.875f);
            break;
        case UIDesignOutline::blue:
            out[0] = hsv(218, 1, 1);
            break;
        case UIDesignOutline::gold:
            out[0] = hsv(35, 1, 1);
            break;
        case UIDesignOutline::custom:
            out[0] = Config::DesignSettings::customUIOutlineColor;
            break;
        case UIDesignOutline::bluegrey:
            out[0] = hsv(220, 0.25f, 0.375f);
            break;
        default:
            break;  // colored: the palette's own
    }
    return out;
}

// The configured alpha replaces whatever alpha the configured colour carries. The change is made
// on a local copy, so the setting itself stays as it was.
Color Resources::GetTransparentImageColor() {
    Color c = Config::DesignSettings::transparentColor;
    c.a = Config::DesignSettings::transparentAlpha;
    return c;
}

// Picks the corner radii from the shape and the colour design together; mono and outer share one
// set. For rounded, inner gives 37.5, 32.5, 32.5, 27.5, while mono and outer give 37.5, 37.5, 30,
// 25. Only a to d are written, so e and f stay 0.
DataBlock Resources::GetShapeForButton(UIShapeDesign us) {
    DataBlock d;
    const UIColorDesign cd = Config::DesignSettings::uiColorDesign;
    const bool inner = cd == UIColorDesign::inner;
    // Any other colour design gets the zero-filled block, that is, square corners whatever the
    // shape.
    if (!inner && cd != UIColorDesign::mono && cd != UIColorDesign::outer) return d;
    switch (us) {
        case UIShapeDesign::round:
            d.a = d.b = d.c = d.d = 100.f;
            break;
        case UIShapeDesign::rounded:
            d.a = 37.5f;
            d.b = inner ? 32.5f : 37.5f;
            d.c = inner ? 32.5f : 30.f;
            d.d = inner ? 27.5f : 25.f;
            break;
        case UIShapeDesign::edge:
            d.a = 20.f;
            d.b = inner ? 15.f : 20.f;
            d.c = 15.f;
            d.d = inner ? 10.f : 12.5f;
            break;
        default:
            break;
    }
    return d;
}

// A new icon needs a case here; without one it falls through to the ad sprite.
platform::Sprite Resources::GetIcon(UIIcon uiIcon) const {
    switch (uiIcon) {
        case UIIcon::Lock:
            return game.lock;
        case UIIcon::Shop:
            return game.shop;
        case UIIcon::Settings:
            return game.settings;
        case UIIcon::Sound:
            return game.sound;
        case UIIcon::Haptic:
            return game.haptic;
        case UIIcon::Back:
            return game.back;
        case UIIcon::Restart:
            return game.restart;
        case UIIcon::Alert:
            return game.alert;
        case UIIcon::x:
            return game.x;
        case UIIcon::Timer:
            return game.timer;
        default:
            return game.ad;  // Ad, None and anything else
    }
}

platform::Font Resources::GetFont() {
    const Resources* r = scr.get();
    // Covers both a missing instance and an empty font list, so front() is never called on an
    // empty vector. Callers must cope with a default-constructed Font.
    if (!r || r->fonts.empty()) return {};
    return r->fonts.front();
}

// Does nothing for a null object or outside play mode. Otherwise each call attaches one more
// Shadow, leaving the earlier ones in place but disabled.
void Resources::SetShadow(platform::GameObject* obj, UIShadow uiShadow) {
    if (!obj || !SA::isPlayMode()) return;
    // Runs before AddComponent, so the new shadow is not among those switched off and the
    // component list does not grow while it is being walked.
    for (const auto& c : obj->components())
        if (c->kinds() & platform::detail::kind::Shadow) c->setEnabled(false);
    auto* s = obj->AddComponent<platform::Shadow>();
    // The global text shadow setting outranks the uiShadow argument: the new component stays
    // attached but disabled, and its colour and offset are not set.
    if (!Config::DesignSettings::textShadow) {
        s->setEnabled(false);
        return;
    }
    s->setEnabled(uiShadow == UIShadow::ShadowEnabled);
    s->effectColor = Config::DesignSettings::Colors::shadowColor;
    s->effectDistance = Config::DesignSettings::shadowOffset;
}

}  // namespace StandardAssets
