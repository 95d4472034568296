#include "run/stickman_spawn.h"

#include "platform/resources.h"
#include "run/game_manager.h"

BRAVADA_COMPONENT(StickmanSpawn);

void StickmanSpawn::Awake() {
    tr = transform();
    GameManager::spawns.push_back(this);
}
