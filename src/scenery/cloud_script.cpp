/*
 * Scatters cloud templates around its own position and turns them together by rotating their
 * common parent. The first instance to wake claims the static reference, survives scene loads and
 * spawns the clouds, while one that finds another holding the claim disables itself before
 * spawning. OnDestroy gives the claim up so that a later instance can take it.
 */
#include "scenery/cloud_script.h"

#include <cmath>

#include "platform/log.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "platform/time.h"

using platform::field;
using platform::GameObject;
using platform::Random;
using platform::Vector2;
using platform::Vector3;

BRAVADA_COMPONENT(CloudScript, field("spawnRadius", &CloudScript::spawnRadius),
                  field("speed", &CloudScript::speed), field("size", &CloudScript::size),
                  field("minHeight", &CloudScript::minHeight), field("maxHeight", &CloudScript::maxHeight),
                  field("prefCloud", &CloudScript::prefCloud),
                  platform::operation("SpawnClouds", &CloudScript::SpawnClouds),
                  platform::operation("Rotate", &CloudScript::Rotate));

void CloudScript::Awake() {
    if (scr && scr.get() != this) {
        // This path leaves `tr` unset, and Rotate needs it, so the duplicate must not go on
        // updating.
        setEnabled(false);
        return;
    }
    scr = this;
    platform::DontDestroyOnLoad(gameObject());
    tr = transform();
    SpawnClouds();
}

void CloudScript::OnDestroy() {
    // A duplicate is destroyed too, and must not clear the claim of the live instance.
    if (scr.get() == this) scr.reset();
}

namespace {
void setLayer(platform::Transform* t, int layer) {
    t->gameObject()->setLayer(layer);
    // The layer is set object by object, so the whole subtree has to be walked.
    for (platform::Transform* c : t->children()) setLayer(c, layer);
}
}  // namespace

void CloudScript::SpawnClouds() {
    if (prefCloud.empty()) {
        platform::log::error("CloudScript on " + name() + " has no cloud templates");
        return;
    }
    const Vector3 centre = tr->position();
    // The visibility test at the end cuts out a diamond: with a radius of 400, an offset of (100,
    // 30) sums to 130, below 133.3, so that cloud is created but hidden. Fewer than cloudCount may
    // therefore show.
    for (int i = 0; i < cloudCount; ++i) {
        const Vector2 p = Random::insideUnitCircle() * spawnRadius;
        const float height = Random::Range(minHeight, maxHeight);
        const auto pick = static_cast<std::size_t>(Random::Range(0, static_cast<int>(prefCloud.size())));
        const GameObject* pref = prefCloud[pick].get();
        if (!pref) continue;
        // Around the ring, so the ring may sit anywhere (the middle of the track).
        GameObject* cloud = platform::Instantiate(pref, centre + Vector3(p.x, height, p.y),
                                                  platform::Quaternion(1.f, 0.f, 0.f, 0.f), tr);
        setLayer(cloud->transform(), cloudLayer);
        cloud->transform()->LookAt(centre);
        // With a size of 0.08, k lies between 0.08 and 0.1, and the width reaches at most 0.125.
        const float k = Random::Range(size, 1.25f * size);
        cloud->transform()->setLocalScale(Vector3(1.25f * k, k, k));
        // The middle of the world, where the track runs, stays clear.
        cloud->SetActive(std::abs(p.x) + std::abs(p.y) > spawnRadius / 3.f);
    }
}

void CloudScript::Update() {
    Rotate();
}

void CloudScript::Rotate() {
    // At 2 degrees per second a full turn takes 180 seconds.
    tr->Rotate(Vector3(0.f, speed * platform::Time::deltaTime(), 0.f));
}
