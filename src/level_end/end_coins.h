#pragma once
// The coin reward of a won level, and the coin flight that every coin gain shows.
#include <array>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/math.h"
#include "platform/scene_graph.h"
#include "platform/time.h"

// On the win screen: the reward from the coins picked up, the meter's multiplier and the money upgrade.
class EndCoins : public platform::Behaviour {
  public:
    static inline platform::Ref<EndCoins> scr;
    platform::Ref<platform::Text> txtMulti, txtAllCoins;
    int c = 0;

    // The total multiplier and the reward it gives for `collected` coins.
    static float TotalMulti(float meterMulti, int moneyLevel);
    static int Reward(float totalMulti, int collected);

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;
    void Calc();
};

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
    // Call while Values::coins still holds the old balance, then add the gain.
    void MoveAll(const platform::Vector3& startPos, int value);
    platform::Routine WaitFor(float waitTime, platform::Ref<CoinMover> c, platform::Vector3 startPos,
                              std::string s, bool isLast);
};
