/*
 * Declares two scene components. SA_Confetti owns a fixed pool that Init must fill before Update
 * has anything to move, and is reached through scr. SA_Screenshots uses static state so that one
 * instance at a time handles the keys.
 */
#pragma once
// A pooled confetti shower on the interface, and the developer's pause and screenshot keys.
#include <vector>

#include "platform/canvas.h"
#include "platform/scene_graph.h"

namespace StandardAssets {

class SA_Confetti : public platform::Behaviour {
  public:
    class Confetti {
      public:
        platform::Ref<platform::Transform> tr;
        platform::Ref<platform::RectTransform> rTr;
        // The position Update advances; it is then copied to the RectTransform.
        platform::Vector2 pos{0.f};
        platform::Vector3 rotate{0.f};
        float downSpeed = 0.f;
        float despawnY = 0.f;
    };

    static inline platform::Ref<SA_Confetti> scr;
    platform::Ref<platform::GameObject> prefConfetti;
    platform::Ref<platform::RectTransform> rt;
    // Seconds between two pieces waking; at most one wakes per frame.
    float spawnTime = 0.1f;
    int minSize = 10, maxSize = 20;
    int minDownSpeed = 2, maxDownSpeed = 4;
    int minRotateSpeed = 1, maxRotateSpeed = 3;
    std::vector<platform::Color> conCol;
    float t = 0.f;
    // Counts spawns without wrapping; Update reduces it modulo the pool size.
    int index = 0;
    std::vector<Confetti> confettis;

    static constexpr int poolSize = 50;

    void Init();
    void Update() override;
    void OnDestroy() override;

  private:
    void CreatePiece(platform::Vector2 pos, platform::Color color, float despawnY);
    float RandomX() const;
};

class SA_Screenshots : public platform::Behaviour {
  public:
    static inline int s = 0;
    static inline bool bl_exists = false;
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

  private:
    // True only for the instance that set bl_exists, and so the only one that may clear it.
    bool owner_ = false;
};

}  // namespace StandardAssets
