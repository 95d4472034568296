#pragma once
// What a crowd member asks of the enemy it duels: where the two meet, the enemy's fall when they
// do, and the damage the member's blows deal. EnemyScript is the one rival.
#include "platform/math.h"
#include "platform/scene_graph.h"

class Rival : public platform::Behaviour {
  public:
    // The two fall together once the member is this close to the enemy.
    static constexpr float meetDistance = 1.75f;

    virtual platform::Vector3 MeetingPoint() const = 0;
    // The enemy is down: it stops counting as alive and plays its fall.
    virtual void Fall() = 0;
    virtual void GetDamage(float dmg) = 0;
};
