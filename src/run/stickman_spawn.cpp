/*
 * Each marker caches its transform and appends itself to the shared list when it wakes.
 */
#include "run/stickman_spawn.h"

#include "platform/resources.h"

BRAVADA_COMPONENT(StickmanSpawn);

void StickmanSpawn::Awake() {
    tr = transform();
    all.push_back(this);
}
