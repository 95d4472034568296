#include "level_end/meter_script.h"

#include "platform/physics.h"
#include "scenery/ground_script.h"
#include "state/number_text.h"
#include "state/sa.h"
#include "state/values.h"

using platform::field;
namespace SA = StandardAssets::SA;

BRAVADA_COMPONENT(MeterScript, field("prefMeter", &MeterScript::prefMeter),
                  field("länge", &MeterScript::laenge), field("mat", &MeterScript::mat),
                  field("matCol", &MeterScript::matCol), field("txt", &MeterScript::txt));
BRAVADA_COMPONENT(MeterPart, field("mat", &MeterPart::mat), field("m", &MeterPart::m));

int MeterScript::SegmentCount() {
    return StandardAssets::Values::upgradeKick * 2 + 50;
}

void MeterScript::Start() {
    SpawnMeter();
}

void MeterScript::SpawnMeter() {
    const int n = SegmentCount();
    const platform::GameObject* tpl = prefMeter.get();
    platform::Transform* tr = transform();
    const float width = GroundScript::rand * 2.f + 1.f;
    int b = n - 1;
    s.clear();
    obj.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i, --b) {
        if (tpl) {
            platform::GameObject* seg = platform::Instantiate(tpl);
            platform::Transform* t = seg->transform();
            t->setPosition(tr->position() + tr->forward() * (laenge * static_cast<float>(i) + 7.5f));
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
        s += 'x';
        s += StandardAssets::NumberText::F1(static_cast<float>(b) * 0.2f + 1.f);
        s += '\n';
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
    if (platform::MeshRenderer* r = mr.get(); r && mat) r->setSharedMaterial(mat);
    SA::PlayHaptic(platform::HapticTypes::LightImpact);
}

void MeterPart::OnDestroy() {
    multi = 0.f;
}
