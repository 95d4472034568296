#pragma once
// The coin flight that every coin gain shows: icons fly from where the coins were won into the coin
// counter, whose text counts up as they land.
#include <array>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/scene_graph.h"
#include "platform/time.h"

class CoinMover : public platform::Behaviour {
  public:
    std::array<platform::Vector2, 3> point{};  // start, bend, end (screen pixels)
    float count = 0.f;
    static inline platform::Vector2 m1{0.f}, m2{0.f};
    platform::Ref<platform::Transform> tr;
    float cashWidth = 300.f;
    float ankommzeit = 0.75f;  // flight time, seconds
    bool move = false;
    bool last = false;
    std::string str;  // the counter's text on landing

    void Update() override;
    void MoveTo(const platform::Vector3& startPos, const std::string& s, bool isLast);
};

// One per process: the coin icons and their flights into the coin counter.
class CoinSpawner : public platform::Behaviour {
  public:
    static inline platform::Ref<CoinSpawner> scr;
    platform::Ref<platform::GameObject> prefCash;
    platform::Ref<platform::Transform> trParent;
    std::vector<platform::Ref<platform::GameObject>> cashs;
    std::vector<platform::Ref<CoinMover>> cashsCM;
    float maxTime = 1.75f;
    int cashAmount = 50;

    // Icons that fly for a gain: at least 5, at most 20.
    static int IconsFor(int value, int available);
    // The counter's text when icon i of k lands.
    static int LabelFor(int i, int k, int value, int oldBalance);

    void Awake() override;
    void OnDestroy() override;
    void SpawnCash();
    // Call while Values::coins still holds the old balance, then add the gain. False when no icon
    // flies (none were made), so the caller shows the new balance itself.
    bool MoveAll(const platform::Vector3& startPos, int value);
    platform::Routine WaitFor(float waitTime, platform::Ref<CoinMover> c, platform::Vector3 startPos,
                              std::string s, bool isLast);
};
