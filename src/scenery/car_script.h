#pragma once
// Cars on a street beside the track: each drives along its lane's z from -6 to 6 (lane units) and
// starts again at -6. The lane's spawner creates and starts them.
#include <vector>

#include "platform/scene_graph.h"

class CarScript : public platform::Behaviour {
  public:
    static constexpr float laneEnd = 6.f;  // lane units either side of the lane's middle

    platform::Ref<platform::Transform> tr;
    float speed = 0.f;  // lane units per second
    platform::Vector3 respawnPos{0.f};
    bool started = false;

    void Init(float speed);
    void Update() override;
    bool CheckEnd() const;
    void Respawn();
};

// One lane of a street. The lane's z scale stretches its -6..6 to the street's length; the cars it
// places keep their own proportions and drive at world speeds drawn from the game's random source.
class CarSpawner : public platform::Behaviour {
  public:
    std::vector<platform::Ref<platform::GameObject>> prefCar;  // car templates, one picked per car
    int count = 3;
    float minSpeed = 8.f;  // world units per second
    float maxSpeed = 14.f;

    void Start() override;
};
