#pragma once
// The command line and the loop shared by the front ends.
#include <cstdint>
#include <optional>
#include <string>

namespace platform {
class World;
}

namespace bravada {

struct Options {
    std::string dataDir;
    std::string contentDir;  // empty: BRAVADA_CONTENT, else next to the executable
    int width = 720, height = 1280;
    bool headless = false;
    std::optional<std::int64_t> frames;
    std::optional<double> seconds;
    bool autoplay = false;
    std::optional<int> levels;
    std::uint64_t seed = 1;
    std::string screenshot;
    std::string platform = "desktop";
    bool devKeys = false;  // the developer shortcuts (F G H J X Y) are live
    bool stats = false;    // the window prints its frame time percentiles at exit
};

// Parses argv; on error returns nullopt with the message in *error.
std::optional<Options> parseOptions(int argc, char** argv, std::string* error);
std::string usage();

// Runs the real frame loop with a fixed 1/60 s frame and no window, from scene 0.
int runHeadless(const Options& options);
// Set by the window front end when it is built in.
using WindowRunner = int (*)(const Options&);
void setWindowRunner(WindowRunner runner);

// True (with a closing line on stderr) once the game's content failed to load: the run ends with
// status 1 rather than wait for ever on a screen that cannot come.
bool stopForContent(const platform::World& world);

int runApp(int argc, char** argv);

}  // namespace bravada
