// bravada-levels: checks level files and shows what a level asks of the player.
//
//   bravada-levels check [FILE...]   every level under content/Levels when no file is named;
//                                    one line per fault, exit 1 when any level has one
//   bravada-levels show FILE         length, pieces, and the crowd at the end for the best and the
//                                    worst gate choices
//   --content DIR                    where the templates a level names are found
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "platform/resources.h"
#include "tools/bravada_levels/level_model.h"

namespace {

namespace fs = std::filesystem;
using namespace bravada::levels;

constexpr const char* kUsage =
    "usage: bravada-levels [--content DIR] check [FILE...]   check levels (all of content/Levels by "
    "default)\n"
    "       bravada-levels [--content DIR] show FILE          length, pieces and best/worst crowd at the "
    "end\n";

int usage() {
    std::cerr << kUsage;
    return 2;
}

std::vector<std::string> shippedLevels() {
    std::vector<std::string> files;
    const fs::path dir = fs::path(platform::resources::contentRoot()) / "Levels";
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.is_regular_file() && e.path().extension() == ".json") files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

int check(std::vector<std::string> files) {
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
        if (!level.faults.empty()) ++faulty;
    }
    std::cout << files.size() - static_cast<std::size_t>(faulty) << " of " << files.size()
              << " levels pass\n";
    return faulty == 0 ? 0 : 1;
}

void printOutcome(const char* what, const Outcome& o) {
    std::cout << "  " << what << ": ";
    if (o.lost) {
        std::printf("lost at z %.0f (%s)", static_cast<double>(o.lostAt), o.lostTo.c_str());
        std::fflush(stdout);
    } else {
        std::cout << "crowd " << o.crowd << " at the end";
    }
    if (!o.choices.empty()) {
        std::cout << "; gates";
        for (const std::string& c : o.choices) std::cout << " " << c;
    }
    std::cout << "\n";
}

int show(const std::string& file) {
    const Level level = load(file);
    if (!level.loaded) {
        std::cout << file << ": content error: " << level.loadError << "\n";
        return 1;
    }
    const float length = level.endZ - kStartZ;
    std::printf(
        "%s\n  length %.0f units (z %.0f to the end at z %.0f), %.1f s at %.0f units/s; track %.0f wide\n",
        file.c_str(), static_cast<double>(length), static_cast<double>(kStartZ),
        static_cast<double>(level.endZ), static_cast<double>(length / kRunSpeed),
        static_cast<double>(kRunSpeed), static_cast<double>(level.groundWidth));
    std::fflush(stdout);
    std::cout << "  pieces:";
    bool first = true;
    for (const auto& [kind, n] : level.pieces) {
        std::cout << (first ? " " : ", ") << n << " " << kind;
        first = false;
    }
    std::cout
        << "\n  recruits on markers: " << std::min(level.markers, kRecruitPool)
        << " (both runs take every group; obstacles and spike traps are left out, enemies take one each)\n";
    printOutcome("best gates", simulate(level, true));
    printOutcome("worst gates", simulate(level, false));
    for (const Fault& fault : level.faults)
        std::cout << "  fault: " << fault.object << ": " << fault.message << "\n";
    return level.faults.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 2 && args[0] == "--content") {
        if (!fs::is_directory(args[1])) {
            std::cerr << "bravada-levels: no content folder at " << args[1] << "\n";
            return 2;
        }
        platform::resources::setContentRoot(args[1]);
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty()) return usage();
    if (args[0] == "check") return check(std::vector<std::string>(args.begin() + 1, args.end()));
    if (args[0] == "show" && args.size() == 2) return show(args[1]);
    return usage();
}
