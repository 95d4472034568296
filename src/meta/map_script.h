#pragma once
// The adventure map: islands unlocked by level count and played with their own level, sky and fog,
// each paid for with one rewarded advert and rewarding a map skin when won; and its carousel.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/scene_graph.h"
#include "state/meta_values.h"

// An island's marker on the map: its lock display with the level it opens at, and a tick once won.
class MapButton : public platform::Behaviour {
  public:
    platform::Ref<platform::GameObject> lvl;
    platform::Ref<platform::Text> lvlText;
    platform::Ref<platform::GameObject> check;
};

class MapScript : public platform::Behaviour {
  public:
    // One island: the level it opens at, the skin its level rewards and the sky it is played under.
    class Map {
      public:
        std::string skinName;
        int level = 0;
        std::shared_ptr<platform::Material> skyBox;
        bool fog = false;
        platform::Color fogColor = platform::Color::white();
        platform::Ref<MapButton> button;
        platform::Ref<platform::GameObject> objLevel;  // the level template built instead of the normal one
        static std::vector<platform::FieldInfo<Map>> bravadaFields();
    };
    // Island name to finished (the game's state; the save maps it).
    using MapValue = ::MapValue;

    static inline bool& levelActiv = MapValue::levelActiv;  // an adventure level is being played
    static inline std::optional<Map> currentMap;  // the island selected, and the one played while levelActiv
    static inline platform::Ref<MapScript> scr;
    std::vector<Map> map;  // the islands, in map order
    platform::Ref<platform::GameObject> playButton, playButtonReady;
    platform::Ref<platform::GameObject> rewardObject;
    platform::Ref<platform::Image> rewadImage;

    // The skin every character wears during an adventure level; null outside one.
    static const std::string* AdventureSkin() {
        return levelActiv && currentMap ? &currentMap->skinName : nullptr;
    }
    // This scene's entry for the island being played (its level template lives in this scene's
    // content); null outside an island's level.
    static const Map* ActiveIsland();
    // In an island's level, puts up that island's sky and fog; a normal level keeps the scene's own.
    static void ApplyIslandSky();

    void Awake() override;
    void Start() override;
    void OnEnable() override;  // the map screen is shown
    void OnDestroy() override;

    void SetValues();
    void CheckLevels();
    void Refresh() { CheckLevels(); }
    void CheckButtons();
    void LoadMap();
    void LoadMap_();
    // Whether the selected island can be played now.
    static bool Playable(const Map& m);
};

// The map's vertical carousel: follows the finger, selects the nearest island, and glides to it once
// the scroll has slowed down.
class SwipeSnap : public platform::Behaviour {
  public:
    platform::Ref<platform::ScrollRect> scroll;
    platform::Ref<platform::Transform> tr;  // the scroll view's content
    std::vector<platform::Vector3> pos;     // snap points, one per island, in reverse island order
    platform::Vector3 goTo{0.f};
    bool press = false;
    float fCheck = 0.f;
    bool move = false;

    void Start() override;
    void Update() override;
    static int GetCurrentIsland();
    void CheckDist();
    void CheckVel();
    void CheckSnap();
    void Move();
    // The snap point nearest to the content's height (the first on ties); -1 without points.
    int Nearest() const;

  private:
    void select(int i);
};

// Hides its object during an island's level.
class CheckMap : public platform::Behaviour {
  public:
    void Start() override;
};
