#pragma once
// The level bar's row of stage points, lit one after the other.
#include <vector>

#include "platform/scene_graph.h"

namespace StandardAssets {

// On the first child of a stage-point instance: its lit and unlit looks.
class StagePointScript : public platform::Behaviour {
  public:
    platform::Ref<platform::GameObject> stageON, stageOFF;
    void Awake() override { SetDesign(); }
    void Init() { SetDesign(); }
    // Replays the point's pop-in and shows the look for `turnOn`.
    void ChangeStagePoint(bool turnOn);
    void SetDesign();
};

class StageScript : public platform::Behaviour {
  public:
    static inline platform::Ref<StageScript> scr;
    platform::Ref<platform::GameObject> stagePointB;  // the template of one point
    platform::Ref<platform::GameObject> stagePoint;   // the template in use: always stagePointB
    platform::Ref<platform::Transform> parent;        // where points are created: this object
    std::vector<platform::Ref<StagePointScript>> stagePointScripts;
    int currentStage = 0;
    float spacing = 56.f;  // canvas units between point centres; the row stays centred on this object

    void Awake() override;
    void OnDestroy() override;
    // `stages` more points after those already there.
    void Initialize(int stages);
    void ActivateNextStage();

  private:
    void LayOut();
};

}  // namespace StandardAssets
