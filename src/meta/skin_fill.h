#pragma once
// The end screen's progress towards the next level skin: its icon fills from the share reached to
// the share after this level; at exactly 100 % the new-skin panel replaces the win panel.
#include "meta/skin_catalogue.h"
#include "platform/canvas.h"
#include "platform/scene_graph.h"

class SkinFill : public platform::Behaviour {
  public:
    platform::Ref<platform::Image> imgOut, imgFill;
    platform::Ref<platform::Text> txtPercent;
    platform::Ref<platform::GameObject> objUnlocked;
    SkinCatalogue::Skin* nextSkin = nullptr;  // entries of the scene's catalogue
    SkinCatalogue::Skin* preSkin = nullptr;
    float fillStart = 0.f, fillTo = 0.f;
    bool blFill = false;
    float f = 0.f;
    platform::Ref<platform::GameObject> buttonContinue;
    platform::Ref<platform::Behaviour> buttonPop;  // the continue button's pop-in, on only while a fill shows

    // The one the level's GameManager started (the new-skin panel's reward shows on it).
    static inline platform::Ref<SkinFill> scr;
    void Init();
    void GetSkin();
    void SetImages();
    void SetupFill();
    void StartFill();
    void FillImage();
    void FillDone();
    void Update() override;
    // The label's text for a fill amount: whole percent, with or without the sign.
    static void Label(platform::Text* t, float amount, bool sign);
};
