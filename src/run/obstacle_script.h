#pragma once
// A configurable obstacle: shows the one child of its kind. Each kind's motion is animation in the
// level content; any collider tagged "Obstacle" below it kills a member it touches.
#include <cstdint>

#include "platform/scene_graph.h"

class ObstacleScript : public platform::Behaviour {
  public:
    enum class Obstacle : std::int32_t {
        Hammer = 0,
        Sweeper = 1,
        Static = 2,
        Swing = 3,
        Saw = 4,
        Schranke = 5,
        Spikes = 6,
        Move = 7
    };

    Obstacle obstacle = Obstacle::Static;
    platform::Ref<platform::GameObject> objHammer, objSweeper, objStatic, objSwing, objSaw, objSchranke,
        objSpike, objMove;

    void Start() override;
    // Shows the child of the chosen kind and hides the other seven; call again after changing it.
    void SetObstacle();
};
