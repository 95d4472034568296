// Palettes, outlines, corner radii, icons and drop shadows of the design system.
#include "ui_kit/resources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ui_fixture.h"
#include "ui_kit/effects.h"

using namespace StandardAssets;
using platform::Color;
using ui_test::DesignGuard;

namespace {
// "#RRGGBB" of a colour, rounded to 8 bits per channel.
std::string hex(const Color& c) {
    // Eight bytes hold exactly one result: the hash, six hex digits and the terminating zero.
    char b[8];
    // Clamping first keeps each channel within 0 to 255, so it always prints as two digits and the
    // text fits the buffer. For example 0.5 becomes 127.5, rounds to 128 and prints as 80, while
    // 1.7 prints as FF.
    auto ch = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); };
    std::snprintf(b, sizeof b, "#%02X%02X%02X", ch(c.r), ch(c.g), ch(c.b));
    return b;
}

// Within one step of 8 bits of the table's reference value per channel.
::testing::AssertionResult matches(const Color& c, const char* expected) {
    unsigned r = 0, g = 0, b = 0;
    std::sscanf(expected, "#%02X%02X%02X", &r, &g, &b);
    const float want[3] = {r / 255.f, g / 255.f, b / 255.f}, got[3] = {c.r, c.g, c.b};
    // The limit sits just above one step, so a channel off by 1/255 passes in spite of float
    // rounding and one off by 2/255 fails. Alpha is not compared here; callers that care about it
    // check it themselves.
    for (int i = 0; i < 3; ++i)
        if (std::fabs(want[i] - got[i]) > 1.01f / 255.f)
            return ::testing::AssertionFailure() << hex(c) << " is not " << expected;
    return ::testing::AssertionSuccess();
}

// One table row: the palette asked for, the outline set beforehand and the six colours expected
// back. Entry 0 follows the outline, while entries 1 to 5 follow the palette. The two green rows
// show this: they differ only in their first colour, #004030 under `colored` and #FF9500 under
// `gold`.
struct PaletteCase {
    UIColors color;
    UIDesignOutline outline;
    const char* entries[6];
};
}  // namespace

TEST(Palette, EveryEntryMatchesTheTableUnderItsOutline) {
    // The rows overwrite the global outline setting, and the guard puts it back when the test
    // ends.
    DesignGuard guard;
    const PaletteCase cases[] = {
        {UIColors::blue,
         UIDesignOutline::colored,
         {"#002F80", "#005EFF", "#00A2FF", "#0080FF", "#BFF4FF", "#00FFD4"}},
        {UIColors::gold,
         UIDesignOutline::colored,
         {"#802F00", "#FF5E00", "#FFA200", "#FF9500", "#FFEFBF", "#FFBF00"}},
        {UIColors::green,
         UIDesignOutline::colored,
         {"#004030", "#008060", "#00D258", "#00A661", "#AAFF00", "#D4FF00"}},
        {UIColors::red,
         UIDesignOutline::white,
         {"#FFFFFF", "#DF004A", "#FF4040", "#DF0038", "#FF0040", "#FF2A00"}},
        {UIColors::purple,
         UIDesignOutline::black,
         {"#000000", "#8000FF", "#BF00FF", "#D500FF", "#FF0040", "#FF0040"}},
        {UIColors::orange,
         UIDesignOutline::green,
         {"#00BF60", "#FF2A00", "#FF6A00", "#FF5500", "#FF9500", "#FF9500"}},
        {UIColors::grey,
         UIDesignOutline::bluegrey,
         {"#485060", "#808080", "#9F9F9F", "#9F9F9F", "#FFFFFF", "#FFFFFF"}},
        // `dark` is no dark palette: the fallback row, blue with a bright outline.
        {UIColors::dark,
         UIDesignOutline::colored,
         {"#005EFF", "#005EFF", "#00A2FF", "#0080FF", "#BFF4FF", "#00FFD4"}},
        {static_cast<UIColors>(42),
         UIDesignOutline::red,
         {"#DF0025", "#005EFF", "#00A2FF", "#0080FF", "#BFF4FF", "#00FFD4"}},
        {UIColors::green,
         UIDesignOutline::gold,
         {"#FF9500", "#008060", "#00D258", "#00A661", "#AAFF00", "#D4FF00"}},
        {UIColors::gold,
         UIDesignOutline::blue,
         {"#005EFF", "#FF5E00", "#FFA200", "#FF9500", "#FFEFBF", "#FFBF00"}},
    };
    for (const auto& c : cases) {
        // The outline is not a parameter of GetColors but a global setting, so it has to be in
        // place before the call. The returned reference must also be checked within the same pass,
        // because the next call overwrites what it refers to.
        Config::DesignSettings::uiOutline = c.outline;
        const auto& p = Resources::GetColors(c.color);
        for (int i = 0; i < 6; ++i) {
            // A failed EXPECT does not stop the loop, so one run reports every wrong colour, and
            // the streamed numbers tell which row and entry it came from.
            EXPECT_TRUE(matches(p[static_cast<std::size_t>(i)], c.entries[i]))
                << "palette " << static_cast<int>(c.color) << " outline " << static_cast<int>(c.outline)
                << " entry " << i;
            // `matches` ignores alpha, so opacity needs its own check.
            EXPECT_EQ(p[static_cast<std::size_t>(i)].a, 1.f);
        }
    }
}

TEST(Palette, TheCustomOutlineKeepsAllFourChannels) {
    DesignGuard guard;
    // DesignGuard restores which outline is chosen but not the custom colour, so this test saves
    // that value and writes it back itself. The check in between is an EXPECT, which does not
    // return early and skip the restore.
    const Color saved = Config::DesignSettings::customUIOutlineColor;
    Config::DesignSettings::uiOutline = UIDesignOutline::custom;
    Config::DesignSettings::customUIOutlineColor = Color(0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_EQ(Resources::GetColors(UIColors::blue)[0], Color(0.1f, 0.2f, 0.3f, 0.4f));
    Config::DesignSettings::customUIOutlineColor = saved;
}

TEST(Palette, EveryCallRefillsTheOneSharedBuffer) {
    DesignGuard guard;
    Config::DesignSettings::uiOutline = UIDesignOutline::colored;
    // Both results are kept as references on purpose. Copies would have different addresses and
    // would not show the second call changing the first result.
    const auto& red = Resources::GetColors(UIColors::red);
    const auto& blue = Resources::GetColors(UIColors::blue);
    EXPECT_EQ(&red, &blue);
    EXPECT_EQ(hex(red[1]), "#005EFF");  // the first caller now sees blue
    // Pink has no palette: black, and the glow entry keeps what the previous palette left.
    Resources::GetColors(UIColors::gold);
    // Gold is requested just before so that the leftover is known: its last entry is #FFBF00,
    // where blue would have left #00FFD4.
    const auto& pink = Resources::GetColors(UIColors::pink);
    // Entry 0 is black as well, although the outline setting is still `colored`.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(pink[static_cast<std::size_t>(i)], Color::black());
    EXPECT_EQ(hex(pink[5]), "#FFBF00");
}

// The shape is passed as an argument while the colour design is read from a global setting, so
// each row supplies both. A value outside either enum gives zero radii, as the last two rows show.
// The radii are all exactly representable as floats, which is why plain equality is enough.
TEST(Design, CornerRadiiPerShapeAndColourDesign) {
    DesignGuard guard;
    struct Case {
        UIShapeDesign shape;
        UIColorDesign design;
        float a, b, c, d;
    } cases[] = {
        {UIShapeDesign::round, UIColorDesign::mono, 100, 100, 100, 100},
        {UIShapeDesign::round, UIColorDesign::inner, 100, 100, 100, 100},
        {UIShapeDesign::rounded, UIColorDesign::outer, 37.5f, 37.5f, 30, 25},
        {UIShapeDesign::rounded, UIColorDesign::inner, 37.5f, 32.5f, 32.5f, 27.5f},
        {UIShapeDesign::edge, UIColorDesign::mono, 20, 20, 15, 12.5f},
        {UIShapeDesign::edge, UIColorDesign::inner, 20, 15, 15, 10},
        {static_cast<UIShapeDesign>(9), UIColorDesign::mono, 0, 0, 0, 0},
        {UIShapeDesign::round, static_cast<UIColorDesign>(9), 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        Config::DesignSettings::uiColorDesign = c.design;
        const DataBlock d = Resources::GetShapeForButton(c.shape);
        EXPECT_EQ(d.a, c.a);
        EXPECT_EQ(d.b, c.b);
        EXPECT_EQ(d.c, c.c);
        EXPECT_EQ(d.d, c.d);
        // The last two fields stay zero for every shape and design in the table.
        EXPECT_EQ(d.e, 0.f);
        EXPECT_EQ(d.f, 0.f);
    }
}

TEST(Design, TheTransparentColourIsTheDesignsColourWithItsAlpha) {
    const Color c = Resources::GetTransparentImageColor();
    EXPECT_EQ(hex(c), "#001C53");
    // The hex text carries no alpha, so it is compared separately.
    EXPECT_EQ(c.a, 0.5f);
}

TEST(Design, IconsFontAndShadowsComeFromTheScenesResources) {
    ui_test::UiWorld w(R"({"name": "Icon", "components": [{"type": "RectTransform"}, {"type": "Image"},
        {"type": "IconScript", "uiIcon": "Settings"}]})");
    ASSERT_TRUE(w.loaded);
    // The sprite and the first shadow expected below are IconScript's work, so the world has to
    // run a frame before they are checked.
    w.frames(1);
    const Resources* r = Resources::scr.get();
    // The test must stop here on null, since the following lines dereference the pointer.
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GetIcon(UIIcon::Lock).name, "icon/lock");
    EXPECT_EQ(r->GetIcon(UIIcon::Timer).name, "icon/timer");
    // `None` and a number outside the enum share one fallback icon.
    EXPECT_EQ(r->GetIcon(UIIcon::None).name, "icon/ad");
    EXPECT_EQ(r->GetIcon(static_cast<UIIcon>(77)).name, "icon/ad");
    EXPECT_EQ(Resources::GetFont().name, "Valken");
    platform::GameObject* icon = ui_test::UiWorld::at("Icon");
    EXPECT_EQ(icon->GetComponent<platform::Image>()->sprite.name, "icon/settings");

    // Shadows switched off in the design: a new, disabled shadow, and the earlier ones disabled.
    Config::DesignSettings::textShadow = false;
    Resources::SetShadow(icon, UIShadow::ShadowEnabled);
    Config::DesignSettings::textShadow = true;
    Resources::SetShadow(icon, UIShadow::ShadowEnabled);
    // Components are visited in their stored order, so index 0 is the oldest shadow and the last
    // index the newest.
    std::vector<const platform::Shadow*> all;
    for (const auto& c : icon->components())
        if (auto* s = dynamic_cast<const platform::Shadow*>(c.get())) all.push_back(s);
    // The count is fatal because the next lines index up to 2. Each SetShadow call added a
    // component instead of reusing one, and only the newest may be enabled, so the shadow from the
    // second call is the only one left on.
    ASSERT_EQ(all.size(), 3u);  // IconScript's own at start, then the two calls
    EXPECT_FALSE(all[0]->enabled());
    EXPECT_FALSE(all[1]->enabled());
    EXPECT_TRUE(all[2]->enabled());
    EXPECT_EQ(all[2]->effectColor, Config::DesignSettings::Colors::shadowColor);
    EXPECT_EQ(all[2]->effectDistance, Config::DesignSettings::shadowOffset);
    // Asking for no shadow still leaves a Shadow as the last component, but a disabled one.
    Resources::SetShadow(icon, UIShadow::None);
    EXPECT_FALSE(dynamic_cast<const platform::Shadow*>(icon->components().back().get())->enabled());
}

TEST(Design, WithoutResourcesAnIconKeepsItsSpriteAndThereIsNoFont) {
    fakes::Services s;
    platform::World world;
    // The pointer is static and outlives a single test, so it is cleared explicitly to get a scene
    // without resources.
    Resources::scr = nullptr;
    platform::GameObject* g = platform::CreateGameObject("Icon");
    auto* img = g->AddComponent<platform::Image>();
    // A recognisable name set beforehand makes an untouched sprite distinguishable from a blank
    // one.
    img->sprite.name = "heart";
    g->AddComponent<IconScript>()->uiIcon = UIIcon::Lock;
    world.frame(ui_test::kFrame);
    EXPECT_EQ(img->sprite.name, "heart");
    EXPECT_EQ(Resources::GetFont().name, "");
}

TEST(Design, SetColorPaintsOnlyTheLayersItHas) {
    ui_test::UiWorld w(R"({"name": "Front", "components": [{"type": "RectTransform"}, {"type": "Image"}]},
        {"name": "Gloss", "components": [{"type": "RectTransform"}, {"type": "Image"}]},
        {"name": "Other", "components": [{"type": "RectTransform"}, {"type": "Image", "color": [0.1, 0.2, 0.3, 1]}]},
        {"name": "Painter", "components": [{"type": "SetColor", "color": "gold", "front": ["Canvas/Front"],
                                            "gloss": ["Canvas/Gloss"]}]})");
    ASSERT_TRUE(w.loaded);
    // No frame has run yet, so loading the scene was enough to paint. The front layer takes entry
    // 2 of the gold palette and the gloss layer entry 4.
    EXPECT_EQ(hex(ui_test::UiWorld::at("Front")->GetComponent<platform::Image>()->color), "#FFA200");
    EXPECT_EQ(hex(ui_test::UiWorld::at("Gloss")->GetComponent<platform::Image>()->color), "#FFEFBF");
    // This image is in none of the painter's lists, so it keeps the colour written in the scene.
    EXPECT_EQ(ui_test::UiWorld::at("Other")->GetComponent<platform::Image>()->color,
              Color(0.1f, 0.2f, 0.3f, 1.f));
    auto* painter = ui_test::UiWorld::at("Painter")->GetComponent<SetColor>();
    painter->SetColors(UIColors::red);  // a palette without changing the choice
    // Entry 2 again, now from the red palette.
    EXPECT_EQ(hex(ui_test::UiWorld::at("Front")->GetComponent<platform::Image>()->color), "#FF4040");
    EXPECT_EQ(painter->color, UIColors::gold);
}
