#include "scenery/ground_script.h"

#include "platform/resources.h"

using platform::field;
using platform::Transform;
using platform::Vector3;

BRAVADA_COMPONENT(GroundScript, field("r", &GroundScript::r), field("l", &GroundScript::l));

void GroundScript::Awake() {
    Transform* tr = transform();
    const Vector3 scale = tr->localScale();
    rand = scale.x * 0.5f - 0.5f;
    // Placed while still under the ground, so the rails sit just outside its edges at its far end;
    // then moved beside it (keeping where they are) so its scale no longer stretches them.
    const float side[2] = {0.55f, -0.55f};
    Transform* rails[2] = {r.get(), l.get()};
    for (int i = 0; i < 2; ++i) {
        Transform* rail = rails[i];
        if (!rail) continue;
        if (rail->parent() == tr) rail->setLocalPosition(Vector3(side[i], 0.f, 0.5f));
        rail->SetParent(tr->parent(), true);
        rail->setLocalScale(Vector3(1.f, 1.f, scale.z));
    }
}
