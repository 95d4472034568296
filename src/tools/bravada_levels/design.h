#pragma once
// What a level designer weighs beyond the faults: every path through the gate pairs with the pools
// the game has (59 recruits, 100 gate members, the leader), what the gate pool clips, which pairs
// are real choices, the coins and the run's length, and the warnings of `check --design`.
#include <string>
#include <vector>

#include "tools/bravada_levels/level_model.h"

namespace bravada::levels {

// One gate the crowd passed on a path.
struct Passed {
    int gate = -1;  // index into Level::gates
    int before = 0, after = 0;
    int promised = 0;  // members its label adds ("+10" 10, "x2" the crowd before it)
    int added = 0;     // what the gate pool let it add
    int clipped() const { return promised - added; }
};

// The crowd run through the level with one gate taken at each pair, in the order of z.
struct Path {
    std::vector<int> choices;  // per pair: the gate taken (index into Level::gates)
    std::vector<Passed> passed;
    bool lost = false;
    float lostAt = 0.f;
    std::string lostTo;
    int crowd = 0;  // at the end, 0 when lost
};

// A pair of gates (or a lone gate, passed or not) and how its sides compare over the crowds the
// level's paths bring to it.
struct PairReport {
    int first = -1, second = -1;  // gate indices; second is -1 for a lone gate
    float z = 0.f;
    int lowest = 0, highest = 0;                 // crowds arriving over every path
    bool firstWins = false, secondWins = false;  // strictly better for some arriving crowd
    bool real() const { return firstWins && secondWins; }
    bool consequence() const { return firstWins || secondWins; }
    int firstWinsAt = 0, secondWinsAt = 0;  // an arriving crowd where that side is better
};

struct Design {
    std::vector<Path> paths;  // every combination of choices
    Path best, worst;
    std::vector<PairReport> pairs;
    int survivors = 0;  // paths that reach the end
    int coins = 0;
    int coinFloor = 0;    // what the level's place in the campaign asks
    int place = 0;        // 1 for Level1; an island counts as the level that opens it; 0 unknown
    float seconds = 0.f;  // on the track at run speed, boosts taken
};

// Paths with more pairs than this are not enumerated: the level is refused by the piece bound
// before that.
constexpr int kMaxPairs = 16;

// The coins level n (from 1) asks for: they rise with the level.
int coinFloor(int place);
// The level's place in the campaign: n for "Level<n>", the opening level of an island found in the
// content's adventure map, 0 when neither.
int placeOf(const Level& level);

Design analyse(const Level& level);

// A design rule broken: the object, its z, and what a player would notice.
struct Warning {
    std::string object;
    float z = 0.f;
    std::string message;
};
std::vector<Warning> designWarnings(const Level& level, const Design& d);

std::string gateLabel(const Gate& g);

}  // namespace bravada::levels
