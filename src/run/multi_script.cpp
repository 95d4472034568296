#include "run/multi_script.h"

#include <algorithm>
#include <limits>
#include <string>

#include "frame/flow.h"
#include "platform/animation.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "run/game_manager.h"
#include "run/player_script.h"
#include "run/run_feedback.h"
#include "run/stickman_script.h"
#include "state/sa.h"
#include "state/saturate.h"
#include "state/settings.h"

using platform::Animator;
using platform::field;
using platform::Transform;
using platform::Vector3;
namespace SA = StandardAssets::SA;
namespace math = platform::math;
namespace Saturate = StandardAssets::Saturate;

namespace {
// A division gate of 0 or below would divide by nothing: refused where its value is read, after
// the type (a level sets both in one entry, and the type comes first).
platform::FieldInfo<MultiScript> valueField() {
    return {"value",
            [](MultiScript& g, const platform::FieldSource& s) {
                platform::readNumberInRange(s, g.value, 0, MultiScript::maxValue);
                if (g.type == MultiScript::Type::Div && g.value < 1)
                    s.fail("a division gate needs a value from 1 to " +
                           std::to_string(MultiScript::maxValue) + ", not " + std::to_string(g.value));
            },
            [](MultiScript& d, const MultiScript& s, const platform::RefRemap&) { d.value = s.value; }};
}
}  // namespace

BRAVADA_ENUM(MultiScript::Type, "Add", "Sub", "Mul", "Div")
BRAVADA_COMPONENT(MultiScript, field("type", &MultiScript::type), valueField(),
                  field("txt", &MultiScript::txt), field("mr", &MultiScript::mr),
                  field("matGood", &MultiScript::matGood), field("matBad", &MultiScript::matBad),
                  field("other", &MultiScript::other), field("psIdle", &MultiScript::psIdle),
                  field("psEnter", &MultiScript::psEnter));

namespace {

void setLook(platform::Renderer* r, const std::shared_ptr<platform::Material>& m) {
    if (r) r->setSharedMaterial(m);
}
}  // namespace

void MultiScript::Start() {
    SetUp();
    activ = true;
}

void MultiScript::SetUp() {
    const char* sign = nullptr;
    bool good = false;
    switch (type) {
        case Type::Add:
            sign = "+", good = true;
            break;
        case Type::Sub:
            sign = "-";
            break;
        case Type::Mul:
            sign = "x", good = true;
            break;
        case Type::Div:
            sign = "\xC3\xB7";
            break;  // the division sign
    }
    if (!sign) return;
    if (platform::TextMesh* t = txt.get()) t->text = sign + std::to_string(value);
    const std::shared_ptr<platform::Material>& m = good ? matGood : matBad;
    setLook(mr.get(), m);
    if (platform::ParticleSystem* p = psIdle.get()) setLook(p->renderer(), m);
    if (platform::ParticleSystem* p = psEnter.get()) setLook(p->renderer(), m);
}

void MultiScript::OnTriggerEnter(platform::Collider* c) {
    if (activ && c && c->CompareTag("Stickman")) Touch();
}

void MultiScript::Touch() {
    SA::PlayHaptic(platform::HapticTypes::MediumImpact);
    const bool good = type == Type::Add || type == Type::Mul;
    SA::PlaySound(good ? SA::Sounds::gateGood : SA::Sounds::gateBad);
    if (const platform::TextMesh* t = txt.get()) RunFeedback::Gate(t->text, good);
    if (platform::ParticleSystem* p = psEnter.get()) {
        // Detached so that it plays on after the gate is gone.
        p->transform()->SetParent(nullptr, true);
        p->Play();
    }
    if (platform::Collider* c = GetComponent<platform::Collider>()) c->setEnabled(false);
    gameObject()->SetActive(false);
    activ = false;
    if (MultiScript* o = other.get()) {
        o->activ = false;
        if (platform::Collider* c = o->GetComponent<platform::Collider>()) c->setEnabled(false);
    }
    PlayerScript* p = PlayerScript::scr.get();
    if (!p) return;
    const int c = static_cast<int>(p->stickmans.size());
    int add = 0, remove = 0;
    switch (type) {
        case Type::Add:
            add = value;
            break;
        case Type::Sub:
            remove = std::min(c, value);
            break;
        case Type::Mul:
            add = value > 1 ? Saturate::Mul(c, value - 1) : 0;
            break;
        case Type::Div:
            // A divisor of zero or below is a content fault: the gate takes nobody.
            if (value > 0)
                remove = c - c / value;
            else
                platform::log::error("MultiScript: a division gate needs a value above 0, not " +
                                     std::to_string(value));
            break;
    }
    for (int i = 0; i < add; ++i)
        if (!AddOne()) break;  // every gate member is in use
    for (int i = 0; i < remove && !p->stickmans.empty(); ++i) RemoveOne();
}

bool MultiScript::IsFree(const StickmanScript& m) {
    return math::Equal(m.transform()->position(), Vector3(0.f)) || !m.alive;
}

bool MultiScript::AddOne() {
    GameManager::Pool* pool = GameManager::pool.get();
    PlayerScript* p = PlayerScript::scr.get();
    if (!pool || !p || pool->multiStickmans.empty()) return false;
    const int count = static_cast<int>(pool->multiStickmans.size());
    StickmanScript* m = nullptr;
    // One full pass over the pool at most: when none is free the addition stops.
    for (int tries = 0; tries < count && !m; ++tries) {
        if (index < 0) index = 0;
        StickmanScript* candidate = pool->multiStickmans[static_cast<std::size_t>(index % count)].get();
        // At the top of int the cursor steps back by whole turns of the pool: it never overflows,
        // and the same member comes next.
        index = index < std::numeric_limits<int>::max() ? index + 1 : index % count + 1;
        if (candidate && IsFree(*candidate)) m = candidate;
    }
    if (!m) return false;

    // The newcomer steps in beside a member picked at random, who makes room.
    Vector3 at = p->tr->position();
    if (!p->stickmans.empty()) {
        const int r = platform::Random::Range(0, static_cast<int>(p->stickmans.size()));
        Transform* beside = p->stickmans[static_cast<std::size_t>(r)]->transform();
        const Vector3 right = beside->right();
        const Vector3 there = beside->position();
        at = there - right * 0.3f;
        beside->setPosition(there + right * 0.3f);
    }
    m->JoinCrowd(*p, at);
    return true;
}

void MultiScript::RemoveOne() {
    PlayerScript* p = PlayerScript::scr.get();
    if (!p || p->stickmans.empty()) return;
    StickmanScript* m = p->stickmans.front().get();
    if (m) {
        m->LeaveCrowd();
        p->Remove(m);
    } else {
        p->stickmans.erase(p->stickmans.begin());
    }
    if (p->stickmans.empty()) SA::End(false, 0.f);
}
