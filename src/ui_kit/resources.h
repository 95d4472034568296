#pragma once
// The design system's looks: palettes, the outline, the transparent-panel colour, corner radii,
// icon sprites, the interface font and drop shadows. Palettes and radii are computed; sprites and
// fonts are set on the one Resources object of each scene.
#include <array>
#include <vector>

#include "platform/canvas.h"
#include "platform/resources.h"
#include "platform/scene_graph.h"
#include "state/design_enums.h"

namespace StandardAssets {

// Six floats. As a corner block: the radii of a button's background, back, front and icon layers
// (a, b, c, d). As a button layout: widths, the icon plate's x and the gloss travel.
class DataBlock {
  public:
    float a = 0.f, b = 0.f, c = 0.f, d = 0.f, e = 0.f, f = 0.f;
};

class Resources : public platform::Behaviour {
  public:
    // The icon sprites of the `game` design version.
    class Icons {
      public:
        platform::Sprite ad, shop, lock, settings, haptic, sound, back, restart, alert, x, timer;
        static std::vector<platform::FieldInfo<Icons>> bravadaFields();
    };

    using Palette = std::array<platform::Color, 6>;

    static inline platform::Ref<Resources> scr;
    std::vector<platform::Font> fonts;
    Icons game;

    void Awake() override { Init(); }
    void Init();

    // The one shared palette buffer, refilled by every call: use it before the next call.
    static Palette& GetColors(UIColors color);
    static platform::Color GetTransparentImageColor();
    static DataBlock GetShapeForButton(UIShapeDesign us);
    static DataBlock GetShape(UIShapeDesign u) { return GetShapeForButton(u); }
    platform::Sprite GetIcon(UIIcon uiIcon) const;
    // The first font of the registered instance; none without one.
    static platform::Font GetFont();
    // Disables the object's earlier drop shadows and attaches a new one set from the design.
    static void SetShadow(platform::GameObject* obj, UIShadow uiShadow);

  private:
    static Palette& buffer();
};

}  // namespace StandardAssets
