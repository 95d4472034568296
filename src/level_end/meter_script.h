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

    // The meter of the level's end section, while it lives.
    static inline platform::Ref<MeterScript> scr;

    // Segments of `length`: 50, and 2 more per kick level, but none that starts beyond the reach of
    // the launch at that level (Launch::Reach): from kick 415 on that is 879 segments.
    static int SegmentCount(float length = 5.f);

    void Start() override;
    void OnDestroy() override;
    void SpawnMeter();
    // Why a point is no longer over the meter (beside it, below its floor, past its last segment),
    // or null while it is: the column above the built segments, a little wider and longer.
    const char* Outside(const platform::Vector3& p) const;

  private:
    float width_ = 0.f;
    int built_ = 0;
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
