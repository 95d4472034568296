#pragma once
// Scene helpers that act once when their object starts: instancing for listed materials, the sky of
// an island's level, a switch that strips heavy objects for testing, and a renamer.
#include <memory>
#include <string>
#include <vector>

#include "platform/render.h"
#include "platform/scene_graph.h"

// Switches GPU instancing on for its materials exactly when the device can instance.
class MaterialGPU : public platform::Behaviour {
  public:
    std::vector<std::shared_ptr<platform::Material>> m;

    void Awake() override;
};

// In an island's level, puts up that island's sky and fog; normal levels keep the scene's own.
class SkyboxScript : public platform::Behaviour {
  public:
    void Start() override;
};

// With `test` on, destroys the listed objects (to see what they cost).
class LagTest : public platform::Behaviour {
  public:
    bool test = false;
    std::vector<platform::Ref<platform::GameObject>> objs;

    void Start() override;
};

// Replaces every `from` in the names of its object and its active descendants by `to`
// ("TreeCopyCopy" with from "Copy" and to "" becomes "Tree").
class StringReplace : public platform::Behaviour {
  public:
    std::string from, to;

    void Start() override;
};
