#pragma once
// Places a shared scenery template ("Prefabs/" + resName) where it stands, then hides itself. The
// templates are cached for the whole process, so each is loaded once however many spawners use it.
#include <string>
#include <vector>

#include "platform/scene_graph.h"

class PrefabSpawner : public platform::Behaviour {
  public:
    class Prefab {
      public:
        std::string n;
        // The loaded template. A weak handle: should the resources be reloaded the entry is refreshed
        // instead of pointing at a released template.
        platform::Ref<platform::GameObject> o;
    };
    static inline std::vector<Prefab> p;

    std::string resName;
    int pre = -1;  // the cache entry used

    void Start() override;
};
