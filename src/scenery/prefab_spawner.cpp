/*
 * Start looks resName up in the shared list, loads the template if needed, and instantiates it at
 * the spawner's position and rotation under the same parent. The spawner's object is then switched
 * off.
 */
#include "scenery/prefab_spawner.h"

#include "platform/log.h"
#include "platform/resources.h"

using platform::field;
using platform::GameObject;

BRAVADA_COMPONENT(PrefabSpawner, field("resName", &PrefabSpawner::resName));

void PrefabSpawner::Start() {
    pre = -1;
    for (std::size_t i = 0; i < p.size(); ++i)
        if (p[i].n == resName) {
            pre = static_cast<int>(i);
            break;
        }
    // Loads in two cases: no entry for the name, or an entry whose weak handle has gone empty.
    if (pre < 0 || !p[static_cast<std::size_t>(pre)].o) {
        const GameObject* loaded = platform::resources::Load("Prefabs/" + resName);
        if (!loaded) {
            platform::log::error("PrefabSpawner on " + name() + ": no template Prefabs/" + resName);
            // A failed load adds no entry and leaves the spawner's object active.
            return;
        }
        // Templates are never changed through the cache; the handle type is the non-const one.
        platform::Ref<GameObject> ref(const_cast<GameObject*>(loaded));
        if (pre < 0) {
            p.push_back({resName, ref});
            pre = static_cast<int>(p.size() - 1);
        } else {
            p[static_cast<std::size_t>(pre)].o = ref;
        }
    }
    platform::Transform* tr = transform();
    platform::Instantiate(p[static_cast<std::size_t>(pre)].o.get(), tr->position(), tr->rotation(),
                          tr->parent());
    gameObject()->SetActive(false);
}
