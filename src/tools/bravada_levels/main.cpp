// bravada-levels: checks level files and shows what a level asks of the player.
//
//   bravada-levels check [--design] [FILE...]
//                                    every level under content/Levels when no file is named; one
//                                    line per fault, exit 1 when any level has one; --design adds
//                                    the design warnings (file, object, z), which fail it too
//   bravada-levels show FILE         length, pieces, coins, the run in seconds, the crowd after
//                                    each gate on the best and the worst path with what the gate
//                                    pool clipped, and which pairs are real choices
//   --content DIR                    where the templates a level names are found
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "engine/setup.h"
#include "platform/resources.h"
#include "tools/bravada_levels/design.h"
#include "tools/bravada_levels/level_model.h"

namespace {

namespace fs = std::filesystem;
using namespace bravada::levels;

constexpr const char* kUsage =
    "usage: bravada-levels [--content DIR] check [--design] [FILE...]   check levels (all of "
    "content/Levels by default); --design adds the design warnings\n"
    "       bravada-levels [--content DIR] show FILE                     length, pieces, coins, the best "
    "and the worst path, the choices\n";

// Status 2 marks a wrong command line, which keeps it apart from the 1 that check and show return
// for a level that fails.
int usage() {
    std::cerr << kUsage;
    return 2;
}

// A folder that cannot be opened gives an empty range through the error_code instead of an
// exception, and check() turns the empty list into its own message. The sort is needed because
// directory iteration has no defined order, and the report should come out the same on each run.
std::vector<std::string> shippedLevels() {
    std::vector<std::string> files;
    const fs::path dir = fs::path(platform::resources::contentRoot()) / "Levels";
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.is_regular_file() && e.path().extension() == ".json") files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

// Each file adds at most one to faulty, however many faults or warnings it prints, so the
// subtraction in the summary cannot go below zero. With 12 files, one that does not load and one
// with three faults, the last line says 10 of 12 levels pass and the status is 1.
int check(std::vector<std::string> files, bool design) {
    if (files.empty()) files = shippedLevels();
    if (files.empty()) {
        std::cerr << "bravada-levels: no levels under " << platform::resources::contentRoot() << "/Levels\n";
        return 1;
    }
    int faulty = 0;
    for (const std::string& f : files) {
        const Level level = load(f);
        if (!level.loaded) {
            std::cout << f << ": content error: " << level.loadError << "\n";
            ++faulty;
            continue;
        }
        for (const Fault& fault : level.faults)
            std::cout << f << ": " << fault.object << ": " << fault.message << "\n";
        std::size_t warned = 0;
        // Design warnings are worked out only for a level free of faults, so a faulty level lists
        // its faults alone even with --design. show() differs here: it analyses and warns in both
        // cases.
        if (design && level.faults.empty()) {
            const std::vector<Warning> warnings = designWarnings(level, analyse(level));
            for (const Warning& w : warnings)
                std::printf("%s: %s: z %.1f: warning: %s\n", f.c_str(), w.object.c_str(),
                            static_cast<double>(w.z), w.message.c_str());
            std::fflush(stdout);
            warned = warnings.size();
        }
        if (!level.faults.empty() || warned > 0) ++faulty;
    }
    std::cout << files.size() - static_cast<std::size_t>(faulty) << " of " << files.size() << " levels pass"
              << (design ? " the design rules" : "") << "\n";
    return faulty == 0 ? 0 : 1;
}

// Puts a space before each entry, so the result can follow "; gates" directly. A negative choice
// means that no gate was taken: choices holding only -1 give " none". Other values must be valid
// indices into level.gates.
std::string pathText(const Level& level, const Path& p) {
    std::string out;
    for (const int g : p.choices) {
        out += ' ';
        out += g < 0 ? std::string("none") : gateLabel(level.gates[static_cast<std::size_t>(g)]);
    }
    return out;
}

// A lost path prints where and to what the crowd was lost instead of its final size, but its
// choices and the gates it passed are still listed below.
void printPath(const char* what, const Level& level, const Path& p) {
    if (p.lost)
        std::printf("  %s gates: lost at z %.0f (%s)", what, static_cast<double>(p.lostAt), p.lostTo.c_str());
    else
        std::printf("  %s gates: crowd %d at the end", what, p.crowd);
    std::fflush(stdout);
    if (!p.choices.empty()) std::cout << "; gates" << pathText(level, p);
    std::cout << "\n";
    for (const Passed& s : p.passed) {
        const Gate& g = level.gates[static_cast<std::size_t>(s.gate)];
        std::printf("    z %5.1f  %-6s %3d -> %3d", static_cast<double>(g.z), gateLabel(g).c_str(), s.before,
                    s.after);
        if (s.clipped() > 0) std::printf("  (the gate pool clipped %d of +%d)", s.clipped(), s.promised);
        std::printf("  %s\n", g.path.c_str());
    }
    std::fflush(stdout);
}

// The status depends on loading and on faults only. Design warnings are printed at the end but
// leave it at 0, unlike in check with --design.
int show(const std::string& file) {
    const Level level = load(file);
    if (!level.loaded) {
        std::cout << file << ": content error: " << level.loadError << "\n";
        return 1;
    }
    const Design d = analyse(level);
    // The length counts from where the crowd starts, not from the edge of the ground. An endZ of
    // 190 gives 180 units, printed as 20.0 s at 9 units per second.
    const float length = level.endZ - kStartZ;
    std::printf(
        "%s\n  length %.0f units (z %.0f to the end at z %.0f), %.1f s at %.0f units/s; track %.0f wide\n",
        file.c_str(), static_cast<double>(length), static_cast<double>(kStartZ),
        static_cast<double>(level.endZ), static_cast<double>(length / kRunSpeed),
        static_cast<double>(kRunSpeed), static_cast<double>(level.groundWidth));
    // This time comes from analyse(), while the one printed above is plain length over kRunSpeed,
    // so the two can differ.
    std::printf("  run %.1f s on the track with its %zu speed pads; %d coins on the track",
                static_cast<double>(d.seconds), level.pads.size(), d.coins);
    if (d.place > 0) std::printf(" (level %d of the campaign asks %d)", d.place, d.coinFloor);
    std::printf("\n");
    std::fflush(stdout);
    std::cout << "  pieces:";
    bool first = true;
    for (const auto& [kind, n] : level.pieces) {
        std::cout << (first ? " " : ", ") << n << " " << kind;
        first = false;
    }
    // Markers beyond the recruit pool add nobody: 70 markers are shown as 59 recruits.
    std::cout << "\n  recruits on markers: " << std::min(level.markers, kRecruitPool)
              << "; pools: " << kRecruitPool << " recruits, " << kGatePool
              << " gate members and the leader (every path takes every group; obstacles and spike traps are "
                 "left out, enemies take one each)\n";
    printPath("best", level, d.best);
    printPath("worst", level, d.worst);
    std::printf("  random gates: %d of %zu paths reach the end\n", d.survivors, d.paths.size());
    std::fflush(stdout);
    int real = 0, pairs = 0;
    for (const PairReport& r : d.pairs) {
        const Gate& a = level.gates[static_cast<std::size_t>(r.first)];
        // A negative second index means a gate without a partner. It gets its own line and stays
        // out of both totals, so the closing count covers pairs only.
        if (r.second < 0) {
            std::printf("  z %5.1f  %s alone, met by crowds %d to %d\n", static_cast<double>(r.z),
                        gateLabel(a).c_str(), r.lowest, r.highest);
            continue;
        }
        const Gate& b = level.gates[static_cast<std::size_t>(r.second)];
        ++pairs;
        real += r.real();
        std::printf("  z %5.1f  %s | %s, met by crowds %d to %d: ", static_cast<double>(r.z),
                    gateLabel(a).c_str(), gateLabel(b).c_str(), r.lowest, r.highest);
        // The order of the tests matters. First come pairs where each gate is better for some
        // crowd size, with a sample size for each; then pairs where one gate wins throughout,
        // named through firstWins; what remains makes no difference to the crowd.
        if (r.real())
            std::printf("a real choice (%s is better at %d, %s at %d)\n", gateLabel(a).c_str(), r.firstWinsAt,
                        gateLabel(b).c_str(), r.secondWinsAt);
        else if (r.consequence())
            std::printf("%s always wins\n", gateLabel(r.firstWins ? a : b).c_str());
        else
            std::printf("no consequence: the same crowd either way\n");
    }
    std::printf("  real choices: %d of %d pairs\n", real, pairs);
    std::fflush(stdout);
    for (const Fault& fault : level.faults)
        std::cout << "  fault: " << fault.object << ": " << fault.message << "\n";
    for (const Warning& w : designWarnings(level, d))
        std::printf("  warning: %s: z %.1f: %s\n", w.object.c_str(), static_cast<double>(w.z),
                    w.message.c_str());
    std::fflush(stdout);
    return level.faults.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // --content counts only as the first argument. It has to take effect before any command runs,
    // because shippedLevels() and the templates a level names depend on the content root. Erasing
    // both words leaves the command at args[0], as the code below expects.
    if (args.size() >= 2 && args[0] == "--content") {
        if (!fs::is_directory(args[1])) {
            std::cerr << "bravada-levels: no content folder at " << args[1] << "\n";
            return 2;
        }
        platform::resources::setContentRoot(args[1]);
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty()) return usage();
    if (args[0] == "check") {
        // --design is recognised only directly after check; in any later position it is taken as a
        // file name. With no names left, check() falls back to the shipped levels.
        const bool design = args.size() >= 2 && args[1] == "--design";
        return check(std::vector<std::string>(args.begin() + (design ? 2 : 1), args.end()), design);
    }
    if (args[0] == "show" && args.size() == 2) return show(args[1]);
    return usage();
}
