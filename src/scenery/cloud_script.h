#pragma once
// The cloud layer: a ring of clouds around the world that turns slowly. One lives for the whole
// process; a copy brought by a later scene load switches itself off.
#include <vector>

#include "platform/scene_graph.h"

class CloudScript : public platform::Behaviour {
  public:
    static inline platform::Ref<CloudScript> scr;
    static constexpr int cloudCount = 40;
    static constexpr int cloudLayer = 8;

    platform::Ref<platform::Transform> tr;
    float spawnRadius = 400.f;
    float speed = 2.f;  // degrees per second
    float size = 0.08f;
    float minHeight = 5.f;
    float maxHeight = 20.f;
    std::vector<platform::Ref<platform::GameObject>> prefCloud;  // cloud templates

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    void SpawnClouds();
    void Rotate();
};
