/*
 * Clones the member template in bulk on a key press; a failed load is tried again next press.
 */
#include "run/spawn_test.h"

#include "platform/input.h"
#include "platform/resources.h"

BRAVADA_COMPONENT(SpawnTest);

void SpawnTest::Update() {
    if (!platform::Input::GetKeyDown("z")) return;
    if (!o) o = platform::resources::Load("Prefabs/Stickman");
    if (!o) return;
    for (int i = 0; i < 200; ++i) platform::Instantiate(o, transform()->parent());
}
