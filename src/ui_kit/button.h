#pragma once
// The styled button: a stack of rounded layers (outline, back, front, icon plate and icon,
// caption) built from a few per-button choices and the design settings; the press handler every
// tappable element shares; and the bar that only rounds its corners.
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/resources.h"
#include "platform/scene_graph.h"
#include "state/design_enums.h"
#include "ui_kit/effects.h"
#include "ui_kit/resources.h"

namespace StandardAssets {

class ButtonScript;

class Button {
  public:
    platform::Ref<ButtonScript> buttonScript;
    platform::Ref<platform::Transform> buttonTransform, scalingTransform;
    UIButtonSize uiButtonSize = UIButtonSize::Medium;
    UIColors uiColor = UIColors::blue;
    UIVFX uiVFX = UIVFX::none;
    UIShapeDesign shapeDesign = UIShapeDesign::round;
    UIButtonHeight buttonHeight = UIButtonHeight::def;
    bool iconOn = false;
    UIIcon uiIcon = UIIcon::None;
    bool transparentButton = false;
    bool iconBack = true;
    std::string text;
    // Each layer object carries an image and a per-corner rounding modifier.
    std::vector<platform::Ref<platform::GameObject>> background, back, front, icon;
    std::vector<platform::Ref<IconScript>> icons;
    platform::Ref<platform::Text> buttonText;
    std::vector<platform::Ref<StandardAssets::vfxGloss>> vfxGloss;
    std::vector<platform::Ref<StandardAssets::vfxGlow>> vfxGlow;
    bool setIconColor = false;
    platform::Color backColor = platform::Color::white(), iconColor = platform::Color::white();
    // Horizontal layout: widths of background, back and front, the icon plate's x, the gloss travel.
    DataBlock d;
    // Heights: background, then back and front.
    DataBlock h;

    static std::vector<platform::FieldInfo<Button>> bravadaFields();

    void Init(ButtonScript* owner);
    // The whole build; run it again after changing any choice.
    void Init();
    void SetCorners(const DataBlock& radii);
    void SetColors();
    void SetIcon();
    void AdjustText();
    void SetSize();
    void SetVFX(bool empty);
    void SetGloss(bool activate);
    void SetGlow(bool activate);
    void SetDesign();
    void SetButtonDesign();
    void SetText(const std::string& caption);
    void SetScaling();
};

class ButtonScript : public platform::Behaviour {
  public:
    Button button;
    void Awake() override;
    void Init() { button.Init(); }
};

// On a direct child of a button's scaling node: shown only under its colour design.
class ButtonChild : public platform::Behaviour {
  public:
    UIColorDesign uiColorDesign = UIColorDesign::mono;
};

// Rounds a bar's corners by its height and the design's shape.
class BarDesign : public platform::Behaviour {
  public:
    void Start() override { SetCorner(); }
    void Init() { SetCorner(); }
    void SetCorner();
};

// The press of any tappable element: a squash while held, the click's calls, a light pulse on
// every press and a medium one at most every half second.
class ButtonClick : public platform::Behaviour,
                    public platform::IPointerDownHandler,
                    public platform::IPointerUpHandler,
                    public platform::IPointerClickHandler {
  public:
    platform::PersistentCalls onClick;
    bool oneTime = false;
    platform::Ref<platform::Transform> tr;
    platform::Vector3 currentScale{1.f};
    bool firstDown = false, startAnimate = false, animateUp = false, once = false;
    bool vib = true;

    static constexpr float vibSpacing = 0.5f;  // game seconds between medium pulses

    void Start() override { tr = transform(); }
    void OnEnable() override { firstDown = false; }
    void OnPointerDown(platform::PointerEventData& e) override;
    void OnPointerUp(platform::PointerEventData& e) override;
    void OnPointerClick(platform::PointerEventData& e) override;
    void LateUpdate() override;
    void CallFunction();
    void Delay() { vib = true; }
};

}  // namespace StandardAssets
