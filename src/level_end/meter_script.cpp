#include "level_end/meter_script.h"

#include <algorithm>
#include <cmath>

#include "level_end/launch.h"
#include "platform/math.h"
#include "platform/physics.h"
#include "platform/time.h"
#include "scenery/ground_script.h"
#include "state/number_text.h"
#include "state/sa.h"
#include "state/saturate.h"
#include "state/values.h"

using platform::field;
namespace SA = StandardAssets::SA;
namespace Saturate = StandardAssets::Saturate;

BRAVADA_COMPONENT(MeterScript, field("prefMeter", &MeterScript::prefMeter),
                  field("länge", &MeterScript::laenge), field("mat", &MeterScript::mat),
                  field("matCol", &MeterScript::matCol), field("txt", &MeterScript::txt));
BRAVADA_COMPONENT(MeterPart, field("mat", &MeterPart::mat), field("m", &MeterPart::m));

namespace {
constexpr float kFirst = 7.5f;        // the first segment starts this far beyond the meter
constexpr float kSideSlack = 2.f;     // a body this far beside the segments is off the meter
constexpr float kEndSlack = 5.f;      // ...and this far beyond the last one
constexpr float kBelowFloor = 1.f;    // a body this far below the floor has fallen off the track
constexpr float kBehindStart = 10.f;  // the boy is launched from the meter's start, forward
}  // namespace

int MeterScript::SegmentCount(float length) {
    const int kick = std::max(StandardAssets::Values::upgradeKick, 0);
    const int asked = Saturate::Add(Saturate::Mul(kick, 2), 50);
    const float reach = Launch::Reach(kick);
    const int reachable = static_cast<int>(std::floor((reach - kFirst) / std::max(length, 0.5f))) + 1;
    return std::max(0, std::min(asked, reachable));
}

void MeterScript::Start() {
    scr = this;
    SpawnMeter();
}

void MeterScript::OnDestroy() {
    if (scr.get() == this) scr = nullptr;
}

const char* MeterScript::Outside(const platform::Vector3& p) const {
    const platform::Transform* tr = transform();
    const platform::Vector3 q = platform::math::Inverse(tr->rotation()) * (p - tr->position());
    if (std::abs(q.x) > width_ * 0.5f + kSideSlack) return "left the meter's side";
    if (q.y < -kBelowFloor) return "fell below the track";
    if (q.z > kFirst + laenge * static_cast<float>(built_) + kEndSlack) return "flew past the meter's end";
    if (q.z < -kBehindStart) return "flew back behind the meter";
    return nullptr;
}

void MeterScript::SpawnMeter() {
    const int n = SegmentCount(laenge);
    const platform::GameObject* tpl = prefMeter.get();
    platform::Transform* tr = transform();
    const float width = GroundScript::rand * 2.f + 1.f;
    width_ = width;
    built_ = n;
    int b = n - 1;
    s.clear();
    obj.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i, --b) {
        if (tpl) {
            platform::GameObject* seg = platform::Instantiate(tpl);
            platform::Transform* t = seg->transform();
            t->setPosition(tr->position() + tr->forward() * (laenge * static_cast<float>(i) + kFirst));
            t->setLocalScale(platform::Vector3(width, 0.1f, laenge));
            t->setLocalRotation(tr->rotation());
            if (auto* r = seg->GetComponent<platform::MeshRenderer>(); r && !mat.empty())
                r->setSharedMaterial(mat[static_cast<std::size_t>(i) % mat.size()]);
            if (auto* part = seg->GetComponent<MeterPart>()) {
                if (!matCol.empty()) part->mat = matCol[static_cast<std::size_t>(i) % matCol.size()];
                part->m = static_cast<float>(i) * 0.2f + 1.f;
            }
            obj.push_back(seg);
        }
        // Lines between labels only: a line break after the last would be drawn as an empty bottom
        // line and lift every label onto the segment after its own.
        if (i > 0) s += '\n';
        s += 'x';
        s += StandardAssets::NumberText::F1(static_cast<float>(b) * 0.2f + 1.f);
    }
    if (platform::TextMesh* t = txt.get()) t->text = s;
}

void MeterPart::Start() {
    mr = GetComponent<platform::MeshRenderer>();
}

void MeterPart::OnTriggerEnter(platform::Collider* other) {
    if (trig || !SA::Hide::isGame || !other || !other->CompareTag("Boy")) return;
    trig = true;
    Trigger();
}

void MeterPart::Trigger() {
    multi = m;
    touchedLast = this;
    if (platform::MeshRenderer* r = mr.get(); r && mat) r->setSharedMaterial(mat);
    SA::PlayHaptic(platform::HapticTypes::LightImpact);
}

void MeterPart::OnDestroy() {
    multi = 0.f;
}

namespace {
// The paying tile flashes between its lit look and this: unlike any other tile, lit or not.
constexpr platform::Color paidColor(0.25f, 0.85f, 0.3f, 1.f);
}  // namespace

void MeterPart::StandOut() {
    if (standOut_) return;
    platform::MeshRenderer* r = mr.get();
    if (!r || !mat) return;
    standOut_ = true;
    pulse_ = 0.f;
    glow_ = mat->clone();
    r->setSharedMaterial(glow_);
    // Its value, large, standing on the tile and facing the camera, clear of the labels on the floor.
    // Drawing only: the tile and its trigger keep their size, so the rag doll still rolling meets the
    // same world.
    platform::GameObject* g = platform::CreateGameObject("PaidLabel");
    g->transform()->setPosition(transform()->position() + platform::Vector3(0.f, 0.3f, 0.f));
    g->transform()->setRotation(transform()->rotation());
    auto* t = g->AddComponent<platform::TextMesh>();
    t->text = 'x';
    t->text += StandardAssets::NumberText::F1(m);
    t->fontSize = 50;
    t->anchor = platform::TextAnchor::LowerCenter;
    t->alignment = platform::TextAlignment::Center;
    t->fontStyle = platform::FontStyle::Bold;
    t->color = platform::Color(0.08f, 0.14f, 0.36f, 1.f);
    t->characterSize = 0.45f;
    label_ = t;
}

void MeterPart::Update() {
    if (!standOut_) return;
    // Real time: the slow motion of the final blow may not have eased off yet.
    pulse_ += platform::Time::unscaledDeltaTime();
    const float w = 0.5f - 0.5f * std::cos(pulse_ * 2.5f * 360.f * platform::math::Deg2Rad);
    glow_->color = platform::math::Lerp(mat->color, paidColor, w);
    if (platform::TextMesh* t = label_.get())
        t->transform()->setLocalScale(platform::Vector3(1.f + 0.25f * w));
}
