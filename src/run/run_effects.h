#pragma once
// The run's feedback on screen: the crowd's count over its heads, a pop of each gate's label that
// rises from it, a red flash (and the camera's shake) when members die to a hazard or an enemy,
// and dust and chunks when a wall breaks. Everything is pooled when the level loads; a frame only
// moves, recolours and relabels what is there.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/canvas.h"
#include "platform/render.h"
#include "run/run_feedback.h"

class RunEffects : public RunFeedback {
  public:
    // The crowd's count: a pill that stands `countHeight` world units over the middle of the crowd.
    platform::Ref<platform::RectTransform> count;
    platform::Ref<platform::Text> countText;
    float countHeight = 2.6f;
    // Gate pops: `popPool` copies of `prefPop` (a Text) made at load under `pops`, a full-screen
    // rectangle. A pop starts over the count, grows in, rises `popRise` canvas units and fades.
    platform::Ref<platform::GameObject> prefPop;
    platform::Ref<platform::RectTransform> pops;
    int popPool = 6;
    float popSeconds = 0.9f;
    float popRise = 170.f;
    platform::Color popGood{0.55f, 1.f, 0.5f, 1.f};
    platform::Color popBad{1.f, 0.38f, 0.34f, 1.f};
    // A loss flashes this full-screen image from `flashAlpha` to nothing.
    platform::Ref<platform::Image> flash;
    float flashSeconds = 0.3f;
    float flashAlpha = 0.35f;
    // A broken wall plays the next of `burstPool` copies of `prefWallBurst`, made at load, at
    // `burstHeight` over the wall's foot.
    platform::Ref<platform::GameObject> prefWallBurst;
    int burstPool = 3;
    float burstHeight = 1.2f;

    void Awake() override;
    void OnDestroy() override;
    void LateUpdate() override;

    // What a player sees now, for tests: the count shown (-1 while hidden), and the pops in flight.
    int shownCount() const;
    int popsShown() const;
    std::string_view popText(int i) const;  // the i-th pop in flight, oldest first

  protected:
    void GatePassed(std::string_view label, bool good) override;
    void MemberLost() override;
    void WallBroken(const platform::Vector3& at) override;

  private:
    struct Pop {
        platform::Ref<platform::GameObject> obj;
        platform::Ref<platform::RectTransform> rt;
        platform::Ref<platform::Text> txt;
        float age = 0.f;
        std::uint64_t order = 0;  // when it started, to tell the oldest
    };
    void FollowCrowd();
    void AnimatePops(float dt);
    void AnimateFlash(float dt);
    void ShowCount(int n);
    std::vector<Pop> pops_;
    std::vector<platform::Ref<platform::ParticleSystem>> bursts_;
    std::size_t nextBurst_ = 0;
    std::uint64_t popsStarted_ = 0;
    float flashLeft_ = 0.f;
    int shown_ = -1;
    platform::Vector2 anchor_{0.f};  // the count's place on the canvas, where pops start
};
