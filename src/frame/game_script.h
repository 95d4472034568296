#pragma once
// The end of a level: the end sequence, the win, lose and skin panels, and the way out.
#include <string>
#include <vector>

#include "platform/resources.h"
#include "platform/scene_graph.h"
#include "platform/time.h"

namespace StandardAssets {

class GameScript : public platform::Behaviour {
  public:
    // The panels of one design variant.
    class Version {
      public:
        platform::Ref<platform::GameObject> version, winPanel, losePanel, skinPanel;
        static std::vector<platform::FieldInfo<Version>> bravadaFields() {
            return {platform::field("version", &Version::version),
                    platform::field("winPanel", &Version::winPanel),
                    platform::field("losePanel", &Version::losePanel),
                    platform::field("skinPanel", &Version::skinPanel)};
        }
    };

    static inline platform::Ref<GameScript> scr;
    Version game;
    Version currentVersion;
    bool onceSkin = false;
    std::string s;

    // End-panel operations in progress; nothing in this game raises it.
    static int endPanelOperations() { return endPanelOperations_; }
    static void setEndPanelOperations(int v) { endPanelOperations_ = v; }

    void Awake() override;
    void LateUpdate() override;  // counts the level's play time after the frame's updates
    void OnDestroy() override;

    void StartGame();
    void End(float delay);
    void OpenSkinOrWin();
    void SkinClose();
    void Option(float t);  // the end panels' buttons pass t from the scene

  private:
    platform::Routine EndSequence(float delay);
    platform::Routine ReloadAfter(float seconds);
    static int reward();
    static void flyReward();
    bool leaving_ = false;
    static inline int endPanelOperations_ = 0;
};

}  // namespace StandardAssets
