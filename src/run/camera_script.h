#pragma once
// The game camera: eases towards one of a few presets, each tied to a target, every physics step.
#include <cstdint>
#include <vector>

#include "platform/math.h"
#include "platform/resources.h"
#include "platform/scene_graph.h"
#include "state/reachable.h"

class CameraScript : public Reachable<CameraScript> {
  public:
    class CameraValues {
      public:
        enum class CameraType : std::int32_t {
            None = 0,
            Start = 1,
            Follow = 2,
            Punch = 3,
            FollowBoy = 4,
            Fusion = 5,
            FollowBoySlow = 6
        };
        CameraType type = CameraType::None;
        platform::Vector3 pos{0.f};  // offset from the target
        platform::Vector3 rot{0.f};  // Euler degrees
        float moveSpeed = 0.f;       // per second
        float rotSpeed = 0.f;        // per second
        static std::vector<platform::FieldInfo<CameraValues>> bravadaFields();
    };
    using CameraType = CameraValues::CameraType;

    bool camScale = false;
    float minScale = 5.5f;
    platform::Ref<platform::Transform> tr;
    CameraValues currentValues;
    std::vector<CameraValues> cameraValues;

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;

    // The first preset of that type becomes the active one; without one the active preset stays.
    static void SetCamera(CameraType type);
    // One smoothing step towards the active preset around `target`.
    void Follow(platform::Transform* target);
    // The crowd-width widening and the screen factor for the active settings.
    float Widening() const;
    bool hasPreset() const { return hasPreset_; }

  private:
    platform::Transform* TargetFor(CameraType type) const;
    bool hasPreset_ = false;
};
