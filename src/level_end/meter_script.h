#pragma once
// The multiplier meter beyond the fight: floor segments along the track, 1.0 for the first and 0.2
// more for each further one; the segment the flying opponent touched last sets the multiplier.
#include <memory>
#include <string>
#include <vector>

#include "platform/render.h"
#include "platform/scene_graph.h"

class MeterScript : public platform::Behaviour {
  public:
    platform::Ref<platform::GameObject> prefMeter;  // one segment (carries a MeterPart)
    std::vector<platform::Ref<platform::GameObject>> obj;
    float laenge = 5.f;  // one segment's length along the track ("länge" in content)
    std::vector<std::shared_ptr<platform::Material>> mat, matCol;
    platform::Ref<platform::TextMesh> txt;  // the column of multiplier labels
    std::string s;

    // Segments: 50, and 2 more per kick level.
    static int SegmentCount();

    void Start() override;
    void SpawnMeter();
};

class MeterPart : public platform::Behaviour {
  public:
    // The multiplier of the segment touched last; 0 while none was touched.
    static inline float multi = 0.f;
    // That segment, the one that pays; empty while none was touched or once it is gone.
    static inline platform::Ref<MeterPart> touchedLast;
    std::shared_ptr<platform::Material> mat;  // its lit look
    platform::Ref<platform::MeshRenderer> mr;
    float m = 0.f;
    bool trig = false;

    void Start() override;
    void Update() override;
    void OnTriggerEnter(platform::Collider* other) override;
    void OnDestroy() override;
    void Trigger();
    // Once the body has come to rest: the paying segment pulses, so the eye finds the segment the
    // reward is paid for even when the body lies on the one before.
    void StandOut();
    bool standingOut() const { return standOut_; }

    static constexpr float standOutSeconds = 0.9f;  // real seconds it pulses before the panel shows

    // The enlarged label shown over the paying segment, once it stands out.
    platform::TextMesh* bigLabel() const { return label_.get(); }

  private:
    bool standOut_ = false;
    float pulse_ = 0.f;
    std::shared_ptr<platform::Material> glow_;  // its own copy of the lit look, brightened in turn
    platform::Ref<platform::TextMesh> label_;
};
