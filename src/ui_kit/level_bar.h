#pragma once
// The level bar: the level label, the end-of-level bar with its outcome, and the fill bar. Each
// shows the one of its prepared looks that the design settings name.
#include <vector>

#include "platform/canvas.h"
#include "platform/scene_graph.h"
#include "state/design_enums.h"

namespace StandardAssets {

// The bar over an end panel: "COMPLETED!", "LEVEL FAILED" or "BONUS LEVEL FAILED" in its colour.
class LevelBarDesign : public platform::Behaviour {
  public:
    EndOutcome endOutcome = EndOutcome::Win;
    platform::Ref<platform::GameObject> round, bar, without;
    std::vector<platform::Ref<platform::Text>> endBarText;

    void Start() override { Init(); }
    void Init();
    // The colour of the outcome last applied (the colour the bar's painted parts take).
    UIColors outcomeColor() const { return outcomeColor_; }

  private:
    UIColors outcomeColor_ = UIColors::purple;
};

// The level label's three looks, one per colour design.
class LevelBarScript : public platform::Behaviour {
  public:
    platform::Ref<platform::GameObject> mono, inner, outer;
    void Start() override { Init(); }
    void Init();
};

// Progress through the level; hidden until the first SA::SetFill.
class LevelFillBar : public platform::Behaviour {
  public:
    static inline platform::Ref<LevelFillBar> fillBar;
    platform::Ref<platform::Image> image;
    void Awake() override;
    void Update() override;
    void OnDestroy() override;
};

// Replays the level display's pop-in whenever its screen is shown.
class LevelScript : public platform::Behaviour {
  public:
    platform::Ref<platform::GameObject> level;
    void OnEnable() override;
};

// "LEVEL 8"; with minus1Level the level just finished ("LEVEL 7" after the seventh win).
class LevelText : public platform::Behaviour {
  public:
    platform::Ref<platform::Text> text;
    bool minus1Level = false;
    void Awake() override;
    void Start() override { SetLevelText(); }
    void SetLevelText();
};

// The level bar's part of the template's services.
namespace SA {
// Progress through the level (0..1) for the level fill bar, which this also shows.
void SetFill(float fill);
// The level bar's stage row: `stagesCount` more points, and lighting the next one.
void Stages(int stagesCount);
void ActivateNextStage();
}  // namespace SA

}  // namespace StandardAssets
