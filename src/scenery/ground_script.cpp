#include "scenery/ground_script.h"

#include "platform/resources.h"

BRAVADA_COMPONENT(GroundScript);

void GroundScript::Awake() { rand = transform()->localScale().x * 0.5f - 0.5f; }
