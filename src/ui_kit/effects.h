#pragma once
// Small components that apply the design to one element each: palette colours, the transparent
// colour, icons, the interface font, a button's light sweep and colour pulse, the background
// gradient and the speech bubble over a crowd member.
#include <memory>
#include <vector>

#include "platform/canvas.h"
#include "platform/render.h"
#include "platform/scene_graph.h"
#include "state/design_enums.h"
#include "ui_kit/resources.h"

namespace StandardAssets {

// Paints its images with palette entries 0 (background) to 4 (gloss).
class SetColor : public platform::Behaviour {
  public:
    UIColors color = UIColors::blue;
    std::vector<platform::Ref<platform::Image>> background, back, front, icon, gloss;
    // The shared palette buffer: later palettes show through it.
    Resources::Palette* colors = nullptr;

    void Awake() override { SetColors(); }
    void Init() { SetColors(); }
    void SetColors() { SetColors(color); }
    void SetColors(UIColors c);
};

class TransparentImageColor : public platform::Behaviour {
  public:
    platform::Ref<platform::Image> thisImage;
    void Start() override { Init(); }
    void Init() { SetImageColor(); }
    void SetImageColor();
};

class IconScript : public platform::Behaviour {
  public:
    UIIcon uiIcon = UIIcon::None;
    UIShadow uiShadow = UIShadow::ShadowEnabled;
    platform::Ref<platform::Image> image;
    void Start() override { Init(uiIcon, true); }
    // Without a Resources object the sprite from the scene stays.
    void Init(UIIcon icon, bool withShadow);
};

class TextScript : public platform::Behaviour {
  public:
    UIShadow textShadow = UIShadow::ShadowEnabled;
    platform::Ref<platform::Text> text;
    void Start() override { Init(true); }
    void Init(bool withShadow);
    // The interface font, upper case, bold for the sans design.
    void AdjustText();
};

// A highlight that sweeps across its button, easing out towards the far side, on real time.
class vfxGloss : public platform::Behaviour {
  public:
    platform::Vector2 startPos{0.f}, endPos{0.f};
    platform::Ref<platform::Transform> tr;
    bool startAnimate = false;
    float scalar = 0.f;

    void Start() override { tr = transform(); }
    void SetStart(float xPos);
    void LateUpdate() override;

  private:
    void place(const platform::Vector2& p);
};

// Pulses its image between two colours, on real time.
class vfxGlow : public platform::Behaviour {
  public:
    platform::Ref<platform::Image> image;
    platform::Color startColor = platform::Color::white(), endColor = platform::Color::white();
    bool startAnimate = false;
    bool animateUp = true;
    float scalar = 0.f;

    void Awake() override { image = GetComponent<platform::Image>(); }
    void Update() override;
};

// A vertical gradient texture on a full-screen raw image: a screen's background.
class UIGradient : public platform::Behaviour {
  public:
    enum class SkyColor : std::int32_t {
        blue = 0,
        orange = 1,
        green = 2,
        purple = 3,
        red = 4,
        space = 5,
        beach = 6
    };

    static inline platform::Ref<UIGradient> uiGradient;
    platform::Ref<platform::RawImage> img;
    std::shared_ptr<platform::Texture2D> backgroundTexture;
    platform::Color colorTop = platform::Color::white(), colorBottom = platform::Color::white();
    int qualitySize = 20;
    bool sky = true;
    SkyColor skyColor = SkyColor::blue;

    void Start() override { Refresh(); }
    void OnDestroy() override;
    void Refresh();
    void SetSkyColor();
    void SetColor();
};

// The speech bubble over a crowd member: shown for a second with a random icon, then faded out,
// always turned to the camera.
class IconEffect : public platform::Behaviour {
  public:
    platform::Ref<platform::GameObject> objSpeech;
    std::vector<platform::Sprite> spr;
    platform::Ref<platform::Image> icon;
    platform::Ref<platform::CanvasGroup> cg;
    bool fadeBack = false;
    float f = 0.f;

    void SetSpeech();
    void SetFade();
    void Update() override;
};

}  // namespace StandardAssets
