#pragma once
// Level assembly: places the crowd's leader, builds the level track, and keeps the two pools of
// crowd members (recruits on the level's spawn markers, reserves for the gates) that every level
// of the process reuses.
#include <memory>
#include <string>
#include <vector>

#include "platform/animation.h"
#include "platform/scene_graph.h"
#include "state/reachable.h"
#include "ui_kit/sa_effects.h"

class StickmanScript;
class StickmanSpawn;
class WomanCount;
class SkinFill;

class GameManager : public Reachable<GameManager> {
  public:
    // Created on the first level start and kept for the whole process; members are only reset.
    class Pool {
      public:
        static constexpr int recruitCount = 59;
        std::vector<platform::Ref<StickmanScript>> stickmans;       // recruits, 59 once built
        std::vector<platform::Ref<StickmanScript>> multiStickmans;  // gate reserves, maxMulti once built

        // Recruit i onto spawn marker i, or hidden when the level has no marker i.
        void Reset(int i);
        // Gate member i parked, free, at the world origin.
        void ResetMulti(int i);
    };

    static inline std::unique_ptr<Pool> pool;

    platform::Ref<platform::GameObject> prefStickman;       // the leader's template
    std::vector<platform::Ref<platform::GameObject>> lvls;  // level templates held in the scene, or empty
    platform::Ref<StandardAssets::SA_Confetti> con;
    platform::Ref<WomanCount> womanCount;
    platform::Ref<platform::Transform> rbParent;  // where a jumping member flies
    int levelCount = 0;                           // numbered level resources; the level number wraps
    int maxMulti = 100;
    platform::Ref<SkinFill> skinFill;  // the end screen's progress towards the next level skin

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void SpawnStickman();
    void SpawnLevel();
    void SpawnStickmans();
    void ResetStickmans();
    void ResetMultiStickmans();

    // The level resource the current level number loads ("Levels/LevelTut", "Levels/Level3").
    std::string LevelPath() const;

  private:
    bool PoolIsLive() const;
};
