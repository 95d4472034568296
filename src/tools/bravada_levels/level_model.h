#pragma once
// What bravada-levels reads out of a level file: the ground, the placed pieces and their places,
// the hazards, coins and pads the design rules weigh, and the faults a designer must fix.
#include <map>
#include <string>
#include <vector>

namespace bravada::levels {

// One thing wrong with a level, named by the object's path inside the level file.
struct Fault {
    std::string object;
    std::string message;
};

// A gate as the crowd meets it: its operation and value and, for a pair, the partner's index.
struct Gate {
    std::string path;
    char op = '+';  // '+', '-', 'x' or '/'
    int value = 0;
    float z = 0.f;
    int partner = -1;  // index into Level::gates, or -1
};

// Something the crowd meets along the track, in the order of z.
struct Event {
    enum class Kind { Group, Gate, Enemy } kind;
    float z = 0.f;
    int count = 0;  // recruits of a group (those on the first 59 markers)
    int gate = -1;  // index into Level::gates
    std::string path;
};

// A lethal piece as it stands at rest: the union of its colliders tagged "Obstacle".
struct Hazard {
    std::string path;  // the placed piece
    std::string kind;  // "hammer", "spike trap", ...
    float xMin = 0.f, xMax = 0.f, zMin = 0.f, zMax = 0.f;
    int side = 0;  // -1 or 1 for a piece that keeps to one lane (a block, spikes, a hammer), else 0
};

struct Coin {
    std::string path;
    float x = 0.f, z = 0.f;
};

struct Level {
    std::string file;
    bool loaded = false;
    std::string loadError;
    std::vector<Fault> faults;

    float groundWidth = 0.f;
    float groundMinZ = 0.f, groundMaxZ = 0.f;
    float endZ = 0.f;
    int endTriggers = 0;
    int markers = 0;
    std::vector<Gate> gates;
    std::vector<Event> events;  // sorted by z
    // Placed pieces by kind ("gate pair", "recruit group", "Hammer", "spike trap", ...).
    std::map<std::string, int> pieces;
    std::vector<Hazard> hazards;  // by zMin
    std::vector<Coin> coins;
    std::vector<float> pads;  // speed pads' z
};

// The crowd starts at this z, and runs at this speed.
constexpr float kStartZ = 10.f;
constexpr float kRunSpeed = 9.f;
constexpr int kRecruitPool = 59;
constexpr int kGatePool = 100;

// Loads the level file (a path on disk; templates it names come from the content root) and
// fills everything above, faults included. A content error leaves loaded false and loadError set.
Level load(const std::string& file);

}  // namespace bravada::levels
