#include "tools/bravada_levels/design.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>

#include "engine/content.h"
#include "platform/resources.h"

namespace bravada::levels {
namespace {

// What a player needs to read a hazard: 2 s at run speed.
constexpr float kReadable = 18.f;
// Hazards on alternating sides closer than this leave a crowd 4 to 5 units wide under 2.7 s to
// cross from one lane to the other.
constexpr float kAlternate = 24.f;
constexpr float kLongestRun = 40.f;  // seconds on the track
constexpr float kBoostSpeed = 15.f, kBoostSeconds = 2.f;
// A gate on the best path that adds less than this share of its label looks broken.
constexpr float kClipShare = 0.25f;

// The crowd in joining order: true for a gate member, false for the leader or a recruit. Members
// leave from the front; a gate member a gate takes away is free again, one an enemy takes lies on
// the track.
struct Crowd {
    std::vector<bool> members{false};
    int gateFree = kGatePool;

    int size() const { return static_cast<int>(members.size()); }
    int add(long long n) {
        int added = 0;
        for (; n > 0 && gateFree > 0; --n, --gateFree, ++added) members.push_back(true);
        return added;
    }
    void recruit(int n) { members.insert(members.end(), static_cast<std::size_t>(n), false); }
    void remove(long long n) {
        for (; n > 0 && !members.empty(); --n) {
            if (members.front()) ++gateFree;
            members.erase(members.begin());
        }
    }
    void lose() {
        if (!members.empty()) members.erase(members.begin());
    }
    // Passes the gate as the game does; returns what its label promised to add.
    long long apply(const Gate& g, int& added) {
        const long long c = size();
        added = 0;
        switch (g.op) {
            case '+':
                if (g.value > 0) added = add(g.value);
                return std::max(0, g.value);
            case '-':
                remove(std::min<long long>(c, g.value));
                return 0;
            case 'x':
                if (g.value > 1) added = add(c * (g.value - 1));
                return g.value > 1 ? c * (g.value - 1) : 0;
            case '/':
                if (g.value > 0) remove(c - c / g.value);
                return 0;
        }
        return 0;
    }
};

struct Walk {
    const Level& level;

    // Runs one path; `arriving` collects, per pair, the crowd states that reach it.
    Path run(const std::vector<int>& choice, std::vector<std::vector<Crowd>>* arriving) const {
        Path out;
        Crowd crowd;
        std::size_t k = 0;
        for (const Event& e : level.events) {
            if (e.z > level.endZ) break;
            switch (e.kind) {
                case Event::Kind::Group:
                    crowd.recruit(e.count);
                    break;
                case Event::Kind::Enemy:
                    crowd.lose();
                    if (crowd.size() == 0) {
                        out.lost = true;
                        out.lostAt = e.z;
                        out.lostTo = "enemy " + e.path;
                        return out;
                    }
                    break;
                case Event::Kind::Gate: {
                    if (arriving) (*arriving)[k].push_back(crowd);
                    const int taken = choice[k++];
                    out.choices.push_back(taken);
                    if (taken < 0) break;  // a lone gate passed by
                    const Gate& g = level.gates[static_cast<std::size_t>(taken)];
                    Passed p;
                    p.gate = taken;
                    p.before = crowd.size();
                    const long long promised = crowd.apply(g, p.added);
                    p.promised = static_cast<int>(std::min<long long>(promised, 1 << 30));
                    p.after = crowd.size();
                    out.passed.push_back(p);
                    if (crowd.size() == 0) {
                        out.lost = true;
                        out.lostAt = e.z;
                        out.lostTo = "gate " + gateLabel(g) + " at " + g.path;
                        return out;
                    }
                    break;
                }
            }
        }
        out.crowd = crowd.size();
        return out;
    }
};

// Paths compared as a player would rank them: the crowd at the end, then the later loss, then the
// larger crowd at the first pair where they part.
bool better(const Path& a, const Path& b) {
    if (a.crowd != b.crowd) return a.crowd > b.crowd;
    if (a.lost != b.lost) return !a.lost;
    if (a.lost && a.lostAt != b.lostAt) return a.lostAt > b.lostAt;
    for (std::size_t i = 0; i < a.passed.size() && i < b.passed.size(); ++i)
        if (a.passed[i].after != b.passed[i].after) return a.passed[i].after > b.passed[i].after;
    return false;
}

bool worse(const Path& a, const Path& b) {
    if (a.crowd != b.crowd) return a.crowd < b.crowd;
    if (a.lost != b.lost) return a.lost;
    if (a.lost && a.lostAt != b.lostAt) return a.lostAt < b.lostAt;
    for (std::size_t i = 0; i < a.passed.size() && i < b.passed.size(); ++i)
        if (a.passed[i].after != b.passed[i].after) return a.passed[i].after < b.passed[i].after;
    return false;
}

float runSeconds(const Level& level) {
    // Boosted stretches, merged where a pad comes before the last boost has run out.
    std::vector<float> pads = level.pads;
    std::sort(pads.begin(), pads.end());
    const float end = level.endZ;
    float boosted = 0.f, reach = kStartZ;
    for (const float z : pads) {
        if (z < kStartZ || z > end) continue;
        const float from = std::max(z, reach), to = std::min(end, z + kBoostSpeed * kBoostSeconds);
        if (to > from) boosted += to - from;
        reach = std::max(reach, to);
    }
    const float length = std::max(0.f, end - kStartZ);
    return (length - boosted) / kRunSpeed + boosted / kBoostSpeed;
}

std::string fmt1(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(v));
    return buf;
}

// The islands of the adventure map and the level each opens at, read from the content: every
// "MapScript" component's "map" entries with their "objLevel" and "level".
const std::map<std::string, int>& islandPlaces() {
    static const std::map<std::string, int> places = [] {
        std::map<std::string, int> out;
        namespace fs = std::filesystem;
        const fs::path root(platform::resources::contentRoot());
        std::error_code ec;
        for (const char* folder : {"Scenes", "Prefabs"}) {
            for (auto it = fs::recursive_directory_iterator(root / folder, ec);
                 !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
                if (!it->is_regular_file() || it->path().extension() != ".json") continue;
                // Read as the game reads content, within its size cap; a file it would refuse
                // places no island.
                nlohmann::json doc;
                try {
                    doc = platform::content::readFile(it->path().string());
                } catch (const platform::content::ContentError&) {
                    continue;
                }
                std::vector<const nlohmann::json*> stack{&doc};
                while (!stack.empty()) {
                    const nlohmann::json* j = stack.back();
                    stack.pop_back();
                    if (j->is_object()) {
                        const auto type = j->find("type");
                        const auto map = j->find("map");
                        if (type != j->end() && *type == "MapScript" && map != j->end() && map->is_array())
                            for (const auto& entry : *map) {
                                const auto lvl = entry.find("objLevel"), at = entry.find("level");
                                if (lvl != entry.end() && lvl->is_string() && at != entry.end() &&
                                    at->is_number_integer()) {
                                    std::string path = lvl->get<std::string>();
                                    if (!path.empty() && path[0] == '@') path.erase(0, 1);
                                    out[fs::path(path).filename().string()] = at->get<int>();
                                }
                            }
                        for (const auto& [k, v] : j->items())
                            if (v.is_structured()) stack.push_back(&v);
                    } else if (j->is_array()) {
                        for (const auto& v : *j)
                            if (v.is_structured()) stack.push_back(&v);
                    }
                }
            }
        }
        return out;
    }();
    return places;
}

}  // namespace

std::string gateLabel(const Gate& g) {
    const char* op = g.op == '/' ? "\xC3\xB7" : (g.op == 'x' ? "x" : (g.op == '-' ? "-" : "+"));
    return op + std::to_string(g.value);
}

int coinFloor(int place) {
    return place <= 0 ? 40 : 40 + 5 * ((place - 1) / 4);
}

int placeOf(const Level& level) {
    const std::string stem = std::filesystem::path(level.file).stem().string();
    std::smatch m;
    static const std::regex numbered("Level([0-9]{1,4})");
    if (std::regex_match(stem, m, numbered)) return std::stoi(m[1]);
    const auto& islands = islandPlaces();
    const auto it = islands.find(stem);
    return it == islands.end() ? 0 : it->second;
}

Design analyse(const Level& level) {
    Design d;
    Walk walk{level};
    std::vector<int> firsts, seconds;
    for (const Event& e : level.events)
        if (e.kind == Event::Kind::Gate && e.z <= level.endZ) {
            const Gate& g = level.gates[static_cast<std::size_t>(e.gate)];
            firsts.push_back(e.gate);
            seconds.push_back(g.partner);
        }
    const std::size_t n = std::min<std::size_t>(firsts.size(), kMaxPairs);
    std::vector<std::vector<Crowd>> arriving(firsts.size());
    std::vector<int> choice(firsts.size());
    for (unsigned bits = 0; bits < (1u << n); ++bits) {
        for (std::size_t k = 0; k < firsts.size(); ++k)
            choice[k] = k < n && (bits >> k & 1u) ? seconds[k] : firsts[k];
        d.paths.push_back(walk.run(choice, &arriving));
    }
    d.best = d.worst = d.paths.front();
    for (const Path& p : d.paths) {
        if (better(p, d.best)) d.best = p;
        if (worse(p, d.worst)) d.worst = p;
        d.survivors += !p.lost;
    }
    for (std::size_t k = 0; k < firsts.size(); ++k) {
        PairReport r;
        r.first = firsts[k];
        r.second = seconds[k];
        r.z = level.gates[static_cast<std::size_t>(r.first)].z;
        if (r.second >= 0) r.z = std::min(r.z, level.gates[static_cast<std::size_t>(r.second)].z);
        r.lowest = 1 << 30;
        for (const Crowd& c : arriving[k]) {
            r.lowest = std::min(r.lowest, c.size());
            r.highest = std::max(r.highest, c.size());
            Crowd a = c, b = c;
            int added = 0;
            a.apply(level.gates[static_cast<std::size_t>(r.first)], added);
            if (r.second >= 0) b.apply(level.gates[static_cast<std::size_t>(r.second)], added);
            if (a.size() > b.size() && !r.firstWins) r.firstWins = true, r.firstWinsAt = c.size();
            if (b.size() > a.size() && !r.secondWins) r.secondWins = true, r.secondWinsAt = c.size();
        }
        if (arriving[k].empty()) r.lowest = 0;
        d.pairs.push_back(r);
    }
    for (const Coin& c : level.coins) d.coins += c.z <= level.endZ;
    d.place = placeOf(level);
    d.coinFloor = coinFloor(d.place);
    d.seconds = runSeconds(level);
    return d;
}

std::vector<Warning> designWarnings(const Level& level, const Design& d) {
    std::vector<Warning> out;
    // Gates that break their word on the best path.
    const std::size_t lastPair = d.best.passed.empty() ? 0 : d.best.passed.size() - 1;
    for (std::size_t i = 0; i < d.best.passed.size(); ++i) {
        const Passed& p = d.best.passed[i];
        if (p.clipped() <= 0) continue;
        const Gate& g = level.gates[static_cast<std::size_t>(p.gate)];
        const std::string what = gateLabel(g) + " at " + std::to_string(p.before) + " adds " +
                                 std::to_string(p.added) + " of " + std::to_string(p.promised);
        if (static_cast<float>(p.clipped()) > kClipShare * static_cast<float>(p.promised))
            out.push_back({g.path, g.z,
                           what + " on the best path: the gate pool clips more than a quarter of its label"});
        else if (i < lastPair)
            out.push_back(
                {g.path, g.z, what + " on the best path: the gate pool is full before the last pair"});
    }
    for (const PairReport& r : d.pairs) {
        const Gate& a = level.gates[static_cast<std::size_t>(r.first)];
        if (r.second < 0 || r.highest <= 0) continue;
        if (!r.consequence())
            out.push_back({a.path, r.z,
                           "the pair " + gateLabel(a) + " | " +
                               gateLabel(level.gates[static_cast<std::size_t>(r.second)]) +
                               " leaves the same crowd either way (crowds " + std::to_string(r.lowest) +
                               " to " + std::to_string(r.highest) + ")"});
    }
    if (d.place >= 5) {
        int real = 0, pairs = 0;
        for (const PairReport& r : d.pairs) {
            pairs += r.second >= 0;
            real += r.real();
        }
        if (pairs > 0 && real * 2 < pairs)
            out.push_back({"level", d.pairs.front().z,
                           std::to_string(real) + " of " + std::to_string(pairs) +
                               " pairs are real choices; from Level5 on at least half must be"});
    }
    // Hazards: readable, and not on alternating sides too close together.
    for (const Hazard& h : level.hazards) {
        for (const PairReport& r : d.pairs) {
            const float after = h.zMin - r.z;
            if (after > 0.f && after < kReadable)
                out.push_back({h.path, h.zMin,
                               h.kind + " " + fmt1(after) + " units after the gate pair at z " + fmt1(r.z) +
                                   ": hidden behind its panels, less than 2 s to read"});
        }
    }
    // A boost covers 30 units in 2 s: a hazard within them comes at the crowd faster than it can be
    // read. A spike bed is the exception: it always lies beyond a ramp, which the boost carries the
    // crowd over.
    for (const float pad : level.pads)
        for (const Hazard& h : level.hazards) {
            const float after = h.zMin - pad;
            if (h.kind != "spike bed" && after > 0.f && after < kBoostSpeed * kBoostSeconds)
                out.push_back({h.path, h.zMin,
                               h.kind + " " + fmt1(after) + " units after a speed pad at z " + fmt1(pad) +
                                   ": the boost runs into it with under 2 s to read"});
        }
    const Hazard* previous = nullptr;
    for (const Hazard& h : level.hazards) {
        if (h.side == 0) continue;
        // Abreast pieces make a lane to run through, not a slalom.
        if (previous && previous->side != h.side && h.zMin > previous->zMax &&
            h.zMin - previous->zMin < kAlternate)
            out.push_back({h.path, h.zMin,
                           h.kind + " " + fmt1(h.zMin - previous->zMin) + " units after " + previous->kind +
                               " " + previous->path + " on the other side: under " + fmt1(kAlternate) +
                               " units to cross the track"});
        previous = &h;
    }
    // A level with no place in the campaign (the tutorial, a file of one's own) asks for no coins.
    if (d.place > 0 && d.coins < d.coinFloor)
        out.push_back({"level", level.endZ,
                       std::to_string(d.coins) + " coins on the track; " +
                           (d.place > 0 ? "its place in the campaign (level " + std::to_string(d.place) + ")"
                                        : std::string("a level")) +
                           " asks for " + std::to_string(d.coinFloor)});
    if (d.seconds > kLongestRun)
        out.push_back({"level", level.endZ,
                       "the run takes " + fmt1(d.seconds) + " s on the track, longer than " +
                           fmt1(kLongestRun) + " s"});
    return out;
}

}  // namespace bravada::levels
