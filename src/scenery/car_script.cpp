/*
 * Fills a street lane with randomly picked cars and loops them along it. The spawner creates each
 * car under the lane, sets its position, rotation and scale, and then calls Init, which reads the
 * position to build the respawn point, so that order matters. From then on the car moves itself in
 * Update and jumps back to the start on reaching the end.
 */
#include "scenery/car_script.h"

#include <cmath>

#include "platform/log.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "platform/time.h"

using platform::field;
using platform::Random;
using platform::Vector3;

BRAVADA_COMPONENT(CarScript, platform::operation("Init", &CarScript::Init),
                  platform::operation("Respawn", &CarScript::Respawn));
BRAVADA_COMPONENT(CarSpawner, field("prefCar", &CarSpawner::prefCar), field("count", &CarSpawner::count),
                  field("minSpeed", &CarSpawner::minSpeed), field("maxSpeed", &CarSpawner::maxSpeed));

void CarScript::Init(float s) {
    tr = transform();
    speed = s;
    const Vector3 p = tr->localPosition();
    respawnPos = Vector3(p.x, p.y, -laneEnd);
    started = true;
}

void CarScript::Update() {
    // Only Init sets `tr`, so a car must not move before it has run.
    if (!started) return;
    tr->setLocalPosition(tr->localPosition() + Vector3(0.f, 0.f, speed * platform::Time::deltaTime()));
    if (CheckEnd()) Respawn();
}

bool CarScript::CheckEnd() const {
    return tr->localPosition().z >= laneEnd;
}

void CarScript::Respawn() {
    tr->setLocalPosition(respawnPos);
}

void CarSpawner::Start() {
    if (prefCar.empty() || count <= 0) {
        platform::log::error("CarSpawner on " + name() + " has no cars to place");
        return;
    }
    platform::Transform* lane = transform();
    // Lane units per world unit along the street; the cars undo the lane's stretch.
    const float stretch = std::abs(lane->lossyScale().z);
    if (stretch <= 0.f) {
        platform::log::error("CarSpawner on " + name() + " has a lane of no length");
        return;
    }
    const float length = 2.f * CarScript::laneEnd;
    for (int i = 0; i < count; ++i) {
        const auto pick = static_cast<std::size_t>(Random::Range(0, static_cast<int>(prefCar.size())));
        const platform::GameObject* pref = prefCar[pick].get();
        // An empty template slot is skipped, and its part of the lane stays without a car.
        if (!pref) continue;
        platform::GameObject* car = platform::Instantiate(pref, lane);
        platform::Transform* t = car->transform();
        // Spread along the lane, each in its own stretch so they do not start bunched up.
        const float z = -CarScript::laneEnd + length * (static_cast<float>(i) + Random::Range(0.1f, 0.9f)) /
                                                  static_cast<float>(count);
        // With three cars, the first lands between -6 + 12 * 0.1 / 3 = -5.6 and -6 + 12 * 0.9 / 3
        // = -2.4; the second starts at -1.6 or beyond.
        t->setLocalPosition(Vector3(0.f, 0.f, z));
        t->setLocalRotation(platform::Quaternion(1.f, 0.f, 0.f, 0.f));
        const Vector3 s = pref->transform()->localScale();
        // The lane multiplies z by the stretch, so the division cancels it: with a stretch of 10,
        // a template z of 1 becomes 0.1 here.
        t->setLocalScale(Vector3(s.x, s.y, s.z / stretch));
        CarScript* script = car->GetComponent<CarScript>();
        if (!script) script = car->AddComponent<CarScript>();
        // World speed becomes lane speed: 8 units per second under a stretch of 10 is 0.8.
        script->Init(Random::Range(minSpeed, maxSpeed) / stretch);
        car->SetActive(true);  // a model kept hidden in the scene drives too
    }
}
