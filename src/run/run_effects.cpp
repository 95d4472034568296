/*
 * Keeps the run's on-screen feedback in step with the crowd, using objects built once in Awake.
 * Each LateUpdate first puts the count over the crowd, which also refreshes `anchor_`, then moves
 * the pops from that anchor and fades the flash. Reports reach the three protected handlers
 * through RunFeedback's static calls; a handler only starts a pop, a flash or a burst, and later
 * frames play it out. Pops and flash age in unscaled time, so they carry on while game time is
 * slowed or frozen.
 */
#include "run/run_effects.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <memory>

#include "platform/log.h"
#include "platform/resources.h"
#include "platform/time.h"
#include "run/camera_shake.h"
#include "run/crowd.h"
#include "run/stickman_script.h"
#include "state/sa.h"

using platform::field;
using platform::GameObject;
using platform::Vector2;
using platform::Vector3;
namespace SA = StandardAssets::SA;
namespace math = platform::math;

BRAVADA_COMPONENT(RunEffects, field("count", &RunEffects::count), field("countText", &RunEffects::countText),
                  field("countHeight", &RunEffects::countHeight), field("prefPop", &RunEffects::prefPop),
                  field("pops", &RunEffects::pops), field("popPool", &RunEffects::popPool, 1, 64),
                  field("popSeconds", &RunEffects::popSeconds), field("popRise", &RunEffects::popRise),
                  field("popGood", &RunEffects::popGood), field("popBad", &RunEffects::popBad),
                  field("flash", &RunEffects::flash), field("flashSeconds", &RunEffects::flashSeconds),
                  field("flashAlpha", &RunEffects::flashAlpha),
                  field("prefWallBurst", &RunEffects::prefWallBurst),
                  field("burstPool", &RunEffects::burstPool, 1, 16),
                  field("burstHeight", &RunEffects::burstHeight));

namespace {
// Accepts null and calls SetActive only on a change, so callers can ask for the same state every
// frame.
void show(GameObject* g, bool on) {
    if (g && g->activeSelf() != on) g->SetActive(on);
}

// A white disc that fades to its rim: particles drawn with it are soft puffs, not squares.
std::shared_ptr<platform::Texture2D> softDisc() {
    constexpr int n = 32;
    auto tex = std::make_shared<platform::Texture2D>(n, n);
    tex->name = "soft disc";
    tex->wrapMode = platform::TextureWrapMode::Clamp;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Pixel centres are mapped to -1..1: with n at 32, x 0 gives -0.96875 and x 31 gives
            // 0.96875, so the disc is symmetric.
            const float dx = (static_cast<float>(x) + 0.5f) / n * 2.f - 1.f;
            const float dy = (static_cast<float>(y) + 0.5f) / n * 2.f - 1.f;
            // 1 at the centre and 0 from the rim outwards, where the clamp keeps the corners from
            // going negative. Halfway out it is 0.75, which is squared below to an alpha of
            // 0.5625.
            const float fade = std::max(0.f, 1.f - (dx * dx + dy * dy));
            tex->SetPixel(x, y, platform::Color(1.f, 1.f, 1.f, fade * fade));
        }
    tex->Apply();
    return tex;
}
}  // namespace

void RunEffects::Awake() {
    live = this;
    // Without its template or parent the pool stays empty, and GatePassed then returns at once.
    // The bursts below follow the same rule.
    if (prefPop && pops) {
        pops_.resize(static_cast<std::size_t>(popPool));
        for (Pop& p : pops_) {
            GameObject* g = platform::Instantiate(prefPop.get(), pops->transform());
            p.obj = g;
            p.rt = g->GetComponent<platform::RectTransform>();
            p.txt = g->GetComponent<platform::Text>();
            g->SetActive(false);
        }
    }
    if (prefWallBurst) {
        std::shared_ptr<platform::Texture2D> disc;
        bursts_.reserve(static_cast<std::size_t>(burstPool));
        for (int i = 0; i < burstPool; ++i) {
            GameObject* g = platform::Instantiate(prefWallBurst.get());
            auto* ps = g->GetComponent<platform::ParticleSystem>();
            if (!ps) {
                platform::log::error("RunEffects: the wall burst has no particle system");
                break;
            }
            // Each effect's particles and its burst record are made room for now (played once,
            // stopped and cleared before anything draws), so a burst allocates nothing.
            for (platform::ParticleSystem* part :
                 g->GetComponentsInChildren<platform::ParticleSystem>(true)) {
                part->Emit(part->maxParticles);
                platform::ParticleSystemRenderer* r = part->renderer();
                const platform::Material* m = r->sharedMaterial().get();
                // Mesh particles keep their own look. The disc is built on the first match and
                // shared by the rest.
                if (m && m->shader == platform::ShaderKind::Particle &&
                    r->renderMode != platform::ParticleSystemRenderMode::Mesh) {
                    if (!disc) disc = softDisc();
                    r->material()->mainTexture = disc;
                }
            }
            ps->Play();
            ps->Stop(true, platform::ParticleSystemStopBehavior::StopEmittingAndClear);
            bursts_.push_back(ps);
        }
    }
    if (platform::Image* f = flash.get()) show(f->gameObject(), false);
    // `shown_` starts at -1, so ShowCount(-1) would return early and leave a visible count on
    // screen; it has to be hidden here.
    if (count) show(count->gameObject(), false);
}

void RunEffects::OnDestroy() {
    // Another instance may already have registered in its own Awake; its registration must survive
    // this one's end.
    if (live.get() == this) live = nullptr;
}

void RunEffects::LateUpdate() {
    const float dt = platform::Time::unscaledDeltaTime();
    FollowCrowd();
    AnimatePops(dt);
    AnimateFlash(dt);
}

// ---- the count ---------------------------------------------------------------------------------------
void RunEffects::FollowCrowd() {
    Crowd* p = Crowd::live.get();
    platform::Camera* cam = platform::Camera::main();
    // While the count is hidden `anchor_` keeps its last value, so pops still in flight rise from
    // where the count last stood.
    if (!p || !cam || !count || !SA::Hide::isGame || p->fight || p->stickmans.empty()) {
        ShowCount(-1);
        return;
    }
    // Over the middle of the crowd as it stands now (the root's extents lag a step behind a join).
    float minX = std::numeric_limits<float>::max(), maxX = -minX, minZ = minX, maxZ = -minX;
    for (const auto& m : p->stickmans)
        if (const StickmanScript* s = m.get()) {
            const Vector3 at = s->tr->position();
            minX = std::min(minX, at.x);
            maxX = std::max(maxX, at.x);
            minZ = std::min(minZ, at.z);
            maxZ = std::max(maxZ, at.z);
        }
    // The limits start inverted, so they are still inverted when no reference in the list led to a
    // living object.
    if (minX > maxX) {
        ShowCount(-1);
        return;
    }
    // The centre of the extents, not the average: members at x -1, 0 and 4 put the count at 1.5.
    const Vector3 over((minX + maxX) * 0.5f, countHeight, (minZ + maxZ) * 0.5f);
    const Vector3 screen = cam->WorldToScreenPoint(over);
    const platform::Canvas* canvas = countText ? countText->canvas() : nullptr;
    const float scale = canvas ? canvas->rootCanvas()->scaleFactor() : 1.f;
    // A point level with or behind the camera has no usable place on screen, and the scale is a
    // divisor below.
    if (screen.z <= 0.f || scale <= 0.f) {
        ShowCount(-1);
        return;
    }
    // Screen pixels become canvas units: x 1080 at scale 2 is 540.
    anchor_ = Vector2(screen.x, screen.y) / scale;
    count->setAnchoredPosition(anchor_);
    ShowCount(static_cast<int>(p->stickmans.size()));
}

void RunEffects::ShowCount(int n) {
    // The text is rewritten only when the number changes, though this is called every frame.
    if (n == shown_) return;
    shown_ = n;
    if (count) show(count->gameObject(), n >= 0);
    if (n < 0 || !countText) return;
    // A 32-bit int takes at most 11 characters with its sign, so the conversion always fits.
    char digits[16];
    const auto r = std::to_chars(digits, digits + sizeof digits, n);
    countText->text.assign(digits, r.ptr);
}

int RunEffects::shownCount() const {
    return count && count->gameObject()->activeInHierarchy() ? shown_ : -1;
}

// ---- gate pops ------------------------------------------------------------------------------------------
void RunEffects::GatePassed(std::string_view label, bool good) {
    if (pops_.empty()) return;
    // A free pop, else the oldest in flight.
    Pop* use = &pops_.front();
    // `order` grows with every start, so the smallest is the oldest. With six pops all in flight,
    // a seventh gate takes over the one that started first.
    for (Pop& p : pops_) {
        if (!p.obj->activeSelf()) {
            use = &p;
            break;
        }
        if (p.order < use->order) use = &p;
    }
    use->age = 0.f;
    use->order = ++popsStarted_;
    if (platform::Text* t = use->txt.get()) {
        t->text.assign(label.data(), label.size());
        t->color = good ? popGood : popBad;
    }
    show(use->obj.get(), true);
    // A step of zero places and sizes the new pop at once, without ageing the others; otherwise it
    // would keep its previous pose until the next LateUpdate.
    AnimatePops(0.f);
}

void RunEffects::AnimatePops(float dt) {
    // The floor keeps the division below valid when `popSeconds` is zero or negative.
    const float life = std::max(popSeconds, 0.05f);
    for (Pop& p : pops_) {
        GameObject* g = p.obj.get();
        if (!g || !g->activeSelf()) continue;
        p.age += dt;
        if (p.age >= life) {
            show(g, false);
            continue;
        }
        const float t = p.age / life;
        // Grows in past its size and settles, rises slowing down, fades over its last 40 %.
        const float grow = std::min(p.age / 0.12f, 1.f);
        const float settle = math::Clamp01((p.age - 0.12f) / 0.13f);
        // Starts at 0.5, reaches 1.2 at 0.12 s and rests at 1 from 0.25 s on. Both branches meet
        // at 1.2, so there is no jump.
        const float size = p.age < 0.12f ? 0.5f + 0.7f * grow : 1.2f - 0.2f * settle;
        // Eases out: at half its life a pop has covered 75 % of the way, 127.5 of the default 170
        // units.
        const float rise = popRise * (1.f - (1.f - t) * (1.f - t));
        if (platform::RectTransform* rt = p.rt.get()) {
            rt->setAnchoredPosition(anchor_ + Vector2(0.f, 60.f + rise));
            rt->transform()->setLocalScale(Vector3(size, size, 1.f));
        }
        // This overwrites the alpha of `popGood` and `popBad`, so only their colour channels
        // matter. At t 0.8 the alpha is 0.5.
        if (platform::Text* txt = p.txt.get()) txt->color.a = t < 0.6f ? 1.f : 1.f - (t - 0.6f) / 0.4f;
    }
}

int RunEffects::popsShown() const {
    int n = 0;
    for (const Pop& p : pops_)
        if (p.obj && p.obj->activeSelf()) ++n;
    return n;
}

// The view points into the pop's own text, so it holds only until that pop is relabelled. An index
// past the pops in flight gives an empty view.
std::string_view RunEffects::popText(int i) const {
    // The i-th oldest: the pool is small, so a count of the older ones is enough.
    for (const Pop& p : pops_) {
        if (!p.obj || !p.obj->activeSelf()) continue;
        int older = 0;
        for (const Pop& q : pops_)
            if (q.obj && q.obj->activeSelf() && q.order < p.order) ++older;
        if (older == i) return p.txt ? std::string_view(p.txt->text) : std::string_view();
    }
    return {};
}

// ---- losses and walls -------------------------------------------------------------------------------------
void RunEffects::MemberLost() {
    // A second loss during a flash restarts it at full strength; flashes do not add up.
    flashLeft_ = std::max(flashSeconds, 0.01f);
    if (platform::Image* f = flash.get()) show(f->gameObject(), true);
    AnimateFlash(0.f);
    CameraShake::Shake();
}

void RunEffects::AnimateFlash(float dt) {
    platform::Image* f = flash.get();
    if (!f || flashLeft_ <= 0.f) return;
    flashLeft_ -= dt;
    if (flashLeft_ <= 0.f) {
        flashLeft_ = 0.f;
        show(f->gameObject(), false);
        return;
    }
    // Linear fade: with the defaults, 0.15 s left gives an alpha of 0.175. The floor matches the
    // one in MemberLost, so the ratio starts at 1.
    f->color.a = flashAlpha * flashLeft_ / std::max(flashSeconds, 0.01f);
}

void RunEffects::WallBroken(const Vector3& at) {
    if (bursts_.empty()) return;
    // The copies take turns, so with three of them a fourth break cuts off the first one's effect
    // if it is still playing.
    platform::ParticleSystem* ps = bursts_[nextBurst_ % bursts_.size()].get();
    // Advanced before the null check, so a lost copy costs one burst and the next wall moves on.
    ++nextBurst_;
    if (!ps) return;
    ps->transform()->setPosition(at + Vector3(0.f, burstHeight, 0.f));
    // Stopped and played as at load, so nothing new is needed now.
    ps->Stop(true, platform::ParticleSystemStopBehavior::StopEmittingAndClear);
    ps->Play();
}
