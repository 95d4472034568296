/*
 * Runs particle effects: play control, spawning, and the motion and ageing of live particles. A
 * start resets the clock, and each advance then moves what is alive, uses up the start delay and
 * emits by rate and by burst. Three flags steer this: emitting_ allows new particles, playing_
 * also covers those still alive after emission ends, and paused_ freezes the system until Play,
 * Stop or a restart lifts it.
 */
#include <algorithm>
#include <cmath>

#include "platform/render.h"

namespace platform {
namespace {
std::uint32_t g_seedCounter = 0x9E3779B9u;
constexpr float kGravity = 9.81f;
}  // namespace

float ParticleSystem::random01() {
    // xorshift32: cheap, and reproducible run to run for the same creation order.
    if (rng_ == 0) {
        // Zero marks a generator with no seed yet and is also a state xorshift cannot leave, hence
        // the fallback to 1. Once rng_ is set, changing randomSeed has no effect.
        rng_ = randomSeed != 0 ? randomSeed : (g_seedCounter += 0x6D2B79F5u);
        if (rng_ == 0) rng_ = 1;
    }
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    // The top 24 bits over 2^24 give 0 up to just below 1.
    return static_cast<float>(rng_ >> 8) / 16777216.f;
}

// Resets the clock and the bursts but not the particles or the random sequence, so callers wanting
// an empty start clear particles_ themselves.
void ParticleSystem::startPlaying() {
    time_ = 0.f;
    delayLeft_ = std::max(0.f, startDelay);
    emitAccumulator_ = 0.f;
    burstFired_.assign(bursts.size(), 0);
    playing_ = true;
    emitting_ = true;
    paused_ = false;
}

namespace {
template <class F>
void forTree(ParticleSystem* root, bool withChildren, F fn) {
    if (!withChildren) {
        fn(root);
        return;
    }
    // Reused: effects are played often (random sparkles), and nothing here re-enters.
    static std::vector<ParticleSystem*> all;
    all.clear();
    root->gameObject()->GetComponentsInChildren<ParticleSystem>(all, true);
    for (std::size_t i = 0; i < all.size(); ++i) fn(all[i]);
}
}  // namespace

void ParticleSystem::Play(bool withChildren) {
    forTree(this, withChildren, [](ParticleSystem* p) {
        // A paused system carries on where it was, and one still emitting is left alone. One that
        // has stopped starts a new run beside any particles it still has.
        if (p->paused_) {
            p->paused_ = false;
            p->playing_ = true;
        } else if (!p->emitting_) {
            p->startPlaying();
        }
    });
}

void ParticleSystem::Stop(bool withChildren, ParticleSystemStopBehavior behavior) {
    forTree(this, withChildren, [behavior](ParticleSystem* p) {
        p->emitting_ = false;
        p->paused_ = false;
        if (behavior == ParticleSystemStopBehavior::StopEmittingAndClear) p->particles_.clear();
        // Particles left alive keep the system playing until they die.
        p->playing_ = !p->particles_.empty();
    });
}

void ParticleSystem::Pause(bool withChildren) {
    forTree(this, withChildren, [](ParticleSystem* p) {
        if (p->playing_) {
            // emitting_ is left as it was, so Play resumes emission only if it was still running.
            p->paused_ = true;
            p->playing_ = false;
        }
    });
}

void ParticleSystem::Clear(bool withChildren) {
    forTree(this, withChildren, [](ParticleSystem* p) {
        p->particles_.clear();
        if (!p->emitting_) p->playing_ = false;
    });
}

// Works in any play state and leaves the flags alone; once maxParticles is reached, further calls
// add nothing.
void ParticleSystem::Emit(int count) {
    for (int i = 0; i < count; ++i) emitOne();
}

void ParticleSystem::Simulate(float seconds, bool withChildren, bool restart) {
    forTree(this, withChildren, [seconds, restart](ParticleSystem* p) {
        if (restart) {
            p->particles_.clear();
            p->startPlaying();
        }
        // In small steps so bursts and emission land where they would in play.
        float left = std::max(0.f, seconds);
        while (left > 0.f) {
            // 0.05 seconds runs as a step of 0.0333 and one of 0.0167.
            float step = std::min(left, 1.f / 30.f);
            // The same step serves as scaled and unscaled time, so useUnscaledTime makes no
            // difference here.
            p->advance(step, step);
            left -= step;
        }
        if (p->playing_) {
            p->paused_ = true;
            p->playing_ = false;
        }
    });
}

Matrix4x4 ParticleSystem::simulationToWorld() const {
    if (simulationSpace == ParticleSystemSimulationSpace::World) return Matrix4x4(1.f);
    return transform()->localToWorldMatrix();
}

ParticleSystemRenderer* ParticleSystem::renderer() {
    if (auto* r = GetComponent<ParticleSystemRenderer>()) return r;
    return gameObject()->AddComponent<ParticleSystemRenderer>();
}

void ParticleSystem::onLiveChanged(bool live) {
    if (live) {
        if (playOnAwake) {
            particles_.clear();
            startPlaying();
        }
    } else {
        // An effect switched off is gone, as on screen.
        particles_.clear();
        playing_ = emitting_ = paused_ = false;
    }
}

void ParticleSystem::emitOne() {
    if (static_cast<int>(particles_.size()) >= maxParticles) return;
    // A negative upper bound means a fixed value: range(2, -1) is 2, while range(2, 4) with a draw
    // of 0.25 gives 2.5.
    auto range = [this](float lo, float hi) { return hi < 0.f ? lo : lo + (hi - lo) * random01(); };
    Particle p;
    // Shape: where it starts and which way it flies, in the system's local space.
    Vector3 pos(0.f), dir(0.f, 0.f, 1.f);
    const float twoPi = 6.2831853f;
    switch (shape) {
        case ParticleSystemShapeType::Sphere:
        case ParticleSystemShapeType::Hemisphere: {
            // An even z with an even angle spreads directions evenly over the sphere; two even
            // angles would crowd the poles.
            float z = random01() * 2.f - 1.f;
            float a = random01() * twoPi;
            float r = std::sqrt(std::max(0.f, 1.f - z * z));
            dir = {r * std::cos(a), r * std::sin(a), z};
            if (shape == ParticleSystemShapeType::Hemisphere) dir.z = std::fabs(dir.z);
            // Volume grows with the cube of the radius, so a draw of 0.125 lands at half the
            // radius, which encloses an eighth of the volume.
            pos = dir * (radius * std::cbrt(random01()));
            break;
        }
        case ParticleSystemShapeType::Cone: {
            float a = random01() * twoPi;
            float d = std::sqrt(random01());
            Vector3 radial(std::cos(a) * d, std::sin(a) * d, 0.f);
            pos = radial * radius;
            // Tilt grows from none on the axis to the full angle at the rim: at 45 degrees, d =
            // 0.5 gives a slope of 0.5, about 27 degrees.
            float spread = std::tan(angle * math::Deg2Rad);
            dir = math::Normalized(Vector3(radial.x * spread, radial.y * spread, 1.f));
            break;
        }
        case ParticleSystemShapeType::Box:
            pos = {(random01() - 0.5f) * boxSize.x, (random01() - 0.5f) * boxSize.y,
                   (random01() - 0.5f) * boxSize.z};
            break;
        case ParticleSystemShapeType::Circle: {
            float a = random01() * twoPi;
            dir = {std::cos(a), std::sin(a), 0.f};
            pos = dir * (radius * std::sqrt(random01()));
            break;
        }
        case ParticleSystemShapeType::Point:
            break;
    }
    const float speed = range(startSpeed, startSpeedMax);
    p.position = pos;
    p.velocity = dir * speed;
    if (simulationSpace == ParticleSystemSimulationSpace::World) {
        // World-space particles are placed once, at birth, so later movement of the system does
        // not carry them along.
        const Transform* t = transform();
        p.position = t->TransformPoint(pos);
        p.velocity = t->TransformDirection(dir) * speed;
    }
    // The floor keeps advance from dividing by a zero lifetime.
    p.lifetime = std::max(1e-3f, range(startLifetime, startLifetimeMax));
    p.remaining = p.lifetime;
    p.startSize = range(startSize, startSizeMax);
    p.size = p.startSize;
    p.rotation = startRotation != 0.f ? (random01() * 2.f - 1.f) * startRotation : 0.f;
    p.startColor = randomColor ? math::Lerp(startColor, startColor2, random01()) : startColor;
    p.color = p.startColor;
    particles_.push_back(p);
}

// Moves existing particles before emitting, so one born in this step is not aged until the next.
void ParticleSystem::advance(float scaledDt, float unscaledDt) {
    if (paused_) return;
    const float dt = useUnscaledTime ? unscaledDt : scaledDt;
    if (dt <= 0.f) return;
    // Age and move what is alive.
    if (!particles_.empty()) {
        // Local particles need gravity turned into the system's own axes, or a tilted system would
        // pull them sideways.
        Vector3 g(0.f, -kGravity * gravityModifier, 0.f);
        if (simulationSpace == ParticleSystemSimulationSpace::Local && gravityModifier != 0.f)
            g = transform()->InverseTransformDirection(g);
        for (Particle& p : particles_) {
            p.remaining -= dt;
            p.velocity += g * dt;
            p.position += p.velocity * dt;
            const float life = 1.f - std::max(0.f, p.remaining) / p.lifetime;  // 0 at birth, 1 at death
            // endSize is a factor on the starting size: at 0.5, a particle halfway through its
            // life has 0.75 of it.
            p.size = p.startSize * math::LerpUnclamped(1.f, endSize, life);
            if (fadeOut) {
                p.color = {p.startColor.r * math::LerpUnclamped(1.f, endColor.r, life),
                           p.startColor.g * math::LerpUnclamped(1.f, endColor.g, life),
                           p.startColor.b * math::LerpUnclamped(1.f, endColor.b, life),
                           p.startColor.a * math::LerpUnclamped(1.f, endColor.a, life)};
            }
        }
        particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                        [](const Particle& p) { return p.remaining <= 0.f; }),
                         particles_.end());
    }
    // Emit for the time that passed, cycle by cycle.
    float left = dt;
    if (emitting_ && delayLeft_ > 0.f) {
        // With 0.25 of delay left and a step of 0.4, the remaining 0.15 goes to emission.
        delayLeft_ -= left;
        left = delayLeft_ < 0.f ? -delayLeft_ : 0.f;
        if (delayLeft_ < 0.f) delayLeft_ = 0.f;
    }
    // The floor keeps the loop below moving, as a looping system of zero duration would take zero
    // steps without end.
    const float cycle = std::max(duration, 1e-3f);
    // The burst list may have changed since the start; added bursts begin with no firings.
    if (burstFired_.size() != bursts.size()) burstFired_.resize(bursts.size(), 0);
    while (emitting_ && left > 0.f) {
        // Stops at the end of the cycle: from 0.9 in a cycle of 1, a step of 0.25 runs as 0.1 and
        // then 0.15.
        const float step = std::min(left, cycle - time_);
        const float t1 = time_ + step;
        // Fractions carry over: a rate of 10 with steps of 0.04 adds 0.4 each time, so the third
        // step emits one and keeps 0.2.
        emitAccumulator_ += rateOverTime * step;
        while (emitAccumulator_ >= 1.f) {
            emitOne();
            emitAccumulator_ -= 1.f;
        }
        for (std::size_t b = 0; b < bursts.size(); ++b) {
            const ParticleBurst& burst = bursts[b];
            const int cycles = std::max(1, burst.cycles);
            // A burst at 0.5 with interval 0.25 and 3 cycles is due at 0.5, 0.75 and 1.0; in a
            // cycle of 1 the last does not fire. With interval 0 they all fire together.
            while (burstFired_[b] < cycles) {
                const float at =
                    burst.time + static_cast<float>(burstFired_[b]) * std::max(0.f, burst.repeatInterval);
                if (at > t1 || at >= cycle) break;
                Emit(burst.count);
                ++burstFired_[b];
            }
        }
        time_ = t1;
        left -= step;
        if (time_ >= cycle) {
            if (looping) {
                time_ = 0.f;
                std::fill(burstFired_.begin(), burstFired_.end(), 0);
            } else {
                time_ = cycle;
                emitting_ = false;
            }
        }
    }
    if (playing_) playing_ = emitting_ || !particles_.empty();
}

}  // namespace platform
