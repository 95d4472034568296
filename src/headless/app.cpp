/*
 * Turns the command line into Options and runs the game with them, in a window or in a fixed-step
 * loop without one. runApp parses first, then settles the content folder, the data folder and the
 * lock on it, sets the developer keys and the platform, and finally hands over to the registered
 * window runner or to runHeadless. The runner must be registered through setWindowRunner before
 * runApp, or the run falls back to headless. In this code status 2 means an argument that cannot
 * be used, and 1 a run that could not start or had to stop.
 */
#include "headless/app.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string_view>

#include "autoplay/autoplayer.h"
#include "engine/content.h"
#include "engine/data_folder.h"
#include "engine/plain_number.h"
#include "engine/sdk/outside_services.h"
#include "engine/setup.h"
#include "engine/world.h"
#include "platform/device.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/storage.h"

namespace bravada {
namespace {
// Null until a front end registers itself; runApp reads null as a build without a window.
WindowRunner g_window = nullptr;
// Seconds of play after which the built-in player gives a level up as stuck.
constexpr float kLongestLevel = 900.f;

// Every numeric flag takes a plain number (engine/plain_number.h; a fraction only where the flag
// says so) within its range.
struct NumberRule {
    const char* flag;
    const char* what;  // "a number of frames"
    // Both ends are allowed values.
    std::uint64_t min, max;
    // This only adds the hint to the message. Whether a fraction is really accepted depends on the
    // caller choosing decimalNumber or wholeNumber, so the two must agree.
    bool fraction;
};
constexpr NumberRule kFrames{"--frames", "a whole number of frames", 0, 100000000, false};
constexpr NumberRule kSeconds{"--seconds", "a number of seconds", 0, 1000000, true};
// The upper limits here and in kSide fit an int, and that of kFrames fits an int64, which is what
// makes the plain casts in parseOptions lossless.
constexpr NumberRule kLevels{"--levels", "a whole number of levels", 1, 100000, false};
constexpr NumberRule kSeed{"--seed", "a whole number", 0, std::numeric_limits<std::uint64_t>::max(), false};
constexpr NumberRule kSide{"--size", "WxH in whole pixels, e.g. 720x1280, each side", 64, 16384, false};

// For kFrames this reads "--frames needs a whole number of frames from 0 to 100000000".
std::string ruleText(const NumberRule& r) {
    return std::string(r.flag) + " needs " + r.what + " from " + std::to_string(r.min) + " to " +
           std::to_string(r.max) + (r.fraction ? " (digits with an optional decimal point)" : "");
}

// Unreadable text and a number out of range both come back as nullopt, since callers answer both
// with the same ruleText.
std::optional<std::uint64_t> wholeNumber(std::string_view s, const NumberRule& r) {
    const auto n = platform::plainWhole(s);
    if (!n || *n < r.min || *n > r.max) return std::nullopt;
    return n;
}

std::optional<double> decimalNumber(std::string_view s, const NumberRule& r) {
    const auto d = platform::plainDecimal(s);
    // The range test is written as a negated "inside" so that a NaN is refused too: every
    // comparison with NaN is false, and a plain "below or above" test would let it through.
    if (!d || !(*d >= static_cast<double>(r.min) && *d <= static_cast<double>(r.max))) return std::nullopt;
    return d;
}
}  // namespace

void setWindowRunner(WindowRunner runner) {
    g_window = runner;
}

std::string usage() {
    return "usage: bravada [--data-dir DIR] [--content DIR] [--size WxH] [--headless]\n"
           "               [--frames N | --seconds S] [--autoplay] [--levels N] [--seed N]\n"
           "               [--screenshot FILE.png] [--platform desktop|android] [--dev-keys] [--stats]\n";
}

// Flags are read left to right, so a repeated flag keeps its last value. Rules about combinations
// are checked after the loop, which makes them independent of the order in which the flags were
// given.
std::optional<Options> parseOptions(int argc, char** argv, std::string* error) {
    Options o;
    // Lets any branch report and leave in one return statement. The caller may pass a null `error`
    // if it does not want the text.
    auto fail = [&](std::string m) -> std::optional<Options> {
        if (error) *error = std::move(m);
        return std::nullopt;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        // Flags with a value take the next argument, which must be there and not be empty.
        auto value = [&]() -> std::optional<std::string_view> {
            if (!next || !*next) return std::nullopt;
            // Steps the outer loop past the value, so it is not read again as a flag. A branch
            // must therefore call value() no more than once.
            ++i;
            return std::string_view(next);
        };
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--dev-keys") {
            o.devKeys = true;
        } else if (a == "--stats") {
            o.stats = true;
        } else if (a == "--autoplay") {
            o.autoplay = true;
        } else if (a == "--data-dir" || a == "--content") {
            auto v = value();
            if (!v) return fail(a + " needs a folder");
            (a == "--data-dir" ? o.dataDir : o.contentDir) = std::string(*v);
        } else if (a == "--size") {
            auto v = value();
            // A missing value is treated like one without an 'x'. For "720x1280" the 'x' is at 3,
            // which gives "720" and "1280"; a second 'x' ends up in the height and is left to
            // wholeNumber to judge.
            const auto x = v ? v->find('x') : std::string_view::npos;
            if (x == std::string_view::npos) return fail(ruleText(kSide));
            auto w = wholeNumber(v->substr(0, x), kSide), h = wholeNumber(v->substr(x + 1), kSide);
            if (!w || !h) return fail(ruleText(kSide));
            o.width = static_cast<int>(*w);
            o.height = static_cast<int>(*h);
        } else if (a == "--frames") {
            auto v = value();
            auto n = v ? wholeNumber(*v, kFrames) : std::nullopt;
            if (!n) return fail(ruleText(kFrames));
            o.frames = static_cast<std::int64_t>(*n);
        } else if (a == "--seconds") {
            auto v = value();
            auto d = v ? decimalNumber(*v, kSeconds) : std::nullopt;
            if (!d) return fail(ruleText(kSeconds));
            o.seconds = *d;
        } else if (a == "--levels") {
            auto v = value();
            auto n = v ? wholeNumber(*v, kLevels) : std::nullopt;
            if (!n) return fail(ruleText(kLevels));
            o.levels = static_cast<int>(*n);
        } else if (a == "--seed") {
            auto v = value();
            auto n = v ? wholeNumber(*v, kSeed) : std::nullopt;
            if (!n) return fail(ruleText(kSeed));
            o.seed = *n;
        } else if (a == "--screenshot") {
            auto v = value();
            if (!v) return fail("--screenshot needs a file name");
            o.screenshot = std::string(*v);
        } else if (a == "--platform") {
            auto v = value();
            if (!v || (*v != "desktop" && *v != "android")) return fail("--platform is desktop or android");
            o.platform = std::string(*v);
        } else {
            return fail("unknown argument " + a);
        }
    }
    if (o.frames && o.seconds) return fail("--frames and --seconds cannot be combined");
    if (o.levels && !o.autoplay) return fail("--levels needs --autoplay");
    if (o.headless && !o.screenshot.empty())
        return fail("--screenshot needs the window: a headless run draws nothing");
    if (o.headless && o.stats) return fail("--stats times the window's frames: a headless run has none");
    return o;
}

// Returns 0 when the frame limit or the asked number of levels is reached, and 1 when content
// fails to load or a level gets stuck.
int runHeadless(const Options& o) {
    // Nobody draws these frames: the scene may skip what only changes the picture.
    struct Undrawn {
        // Remembers the earlier setting and puts it back on every return path. Being declared
        // before the world, it is destroyed after it, so the world's teardown still counts as
        // undrawn.
        bool was = platform::Graphics::framesDrawn();
        Undrawn() { platform::graphics::setFramesDrawn(false); }
        ~Undrawn() { platform::graphics::setFramesDrawn(was); }
    } undrawn;
    platform::World world;
    // Seeding comes before scene 0 loads, so that whatever its objects draw at random while
    // starting already follows from the seed.
    platform::Random::InitState(o.seed);
    platform::sdk::resetSimulatedAdNetwork(o.seed).setAutoClose(true);
    const float dt = 1.f / 60.f;
    if (!world.loadSceneNow(0)) {
        stopForContent(world);
        return 1;
    }
    // Seconds become frames at 60 per second, rounded to the nearest: 2.5 gives 150.5, cut to 150,
    // and 0.01 gives 1.1, cut to 1. The value -1 stands for no limit.
    std::int64_t limit =
        o.frames ? *o.frames : (o.seconds ? static_cast<std::int64_t>(*o.seconds * 60.0 + 0.5) : -1);
    // Only autoplay with --levels may run unlimited, because it has another way to end. Everything
    // else, autoplay alone included, gets 600 frames, which is 10 seconds of play.
    if (limit < 0 && !(o.autoplay && o.levels)) {
        platform::log::info("bravada: headless without --frames or --seconds runs 600 frames");
        limit = 600;
    }
    if (!o.autoplay) {
        for (std::int64_t f = 0; f < limit; ++f) {
            world.frame(dt);
            if (stopForContent(world)) return 1;
        }
        return 0;
    }
    autoplay::Autoplayer player(o.seed);
    // A negative limit loops until the level count is reached, content fails or the stuck check
    // below fires.
    for (std::int64_t f = 0; limit < 0 || f < limit; ++f) {
        player.beforeFrame(dt);
        world.frame(dt);
        if (stopForContent(world)) return 1;
        if (auto report = player.afterFrame(dt)) {
            std::printf("%s\n", report->line().c_str());
            // Output to a pipe or file is normally buffered in blocks; flushing lets a reader see
            // each report as it is made.
            std::fflush(stdout);
            if (o.levels && player.levelsFinished() >= *o.levels) return 0;
        }
        // A level that never ends (a body that never rests, a panel without a button) is a fault.
        if (player.levelSeconds() > kLongestLevel) {
            // The count covers finished levels, so the one being played is the next: after 3
            // finished levels the message names level 4.
            std::fprintf(stderr, "bravada: autoplay: level %d did not finish within %d seconds\n",
                         player.levelsFinished() + 1, static_cast<int>(kLongestLevel));
            return 1;
        }
    }
    // The frame limit ran out. This counts as success even if fewer levels were finished than
    // --levels named.
    return 0;
}

bool stopForContent(const platform::World& world) {
    // An empty failure text means nothing has gone wrong, so this can be asked after every frame.
    if (world.contentFailure().empty()) return false;
    std::fprintf(stderr, "bravada: stopping: the game's content could not be loaded (%s)\n",
                 world.contentFailure().c_str());
    return true;
}

int runApp(int argc, char** argv) {
    std::string error;
    auto o = parseOptions(argc, argv, &error);
    if (!o) {
        std::fprintf(stderr, "bravada: %s\n%s", error.c_str(), usage().c_str());
        return 2;
    }
    // The folders are checked before anything runs: a game that cannot save, or has nothing to
    // show, must say so rather than play on.
    if (!o->contentDir.empty()) {
        std::error_code ec;
        // With an error code argument the check does not throw; a path that cannot be examined
        // gives false and is reported like any other non-folder.
        if (!std::filesystem::is_directory(o->contentDir, ec)) {
            std::fprintf(stderr, "bravada: --content: %s is not a folder\n%s", o->contentDir.c_str(),
                         usage().c_str());
            return 2;
        }
        platform::resources::setContentRoot(o->contentDir);
    } else if (std::error_code ec; !std::filesystem::is_directory(platform::resources::contentRoot(), ec)) {
        // This search only serves the message: it lists the places that were tried.
        const auto lookup = platform::content::findContentRoot();
        std::string tried;
        for (const auto& t : lookup.tried) tried += (tried.empty() ? "" : ", ") + t;
        std::fprintf(stderr,
                     "bravada: no content folder (looked in %s); give --content DIR or set BRAVADA_CONTENT\n",
                     tried.empty() ? "no place: the executable's folder is unknown" : tried.c_str());
        return 1;
    }
    std::string folderError;
    if (!o->dataDir.empty()) {
        // The folder is prepared first and becomes the data path only if that worked. A bad
        // --data-dir ends with status 2, while trouble with the default folder ends with 1, as no
        // argument was at fault.
        if (!platform::storage::prepareFolder(o->dataDir, &folderError)) {
            std::fprintf(stderr, "bravada: --data-dir: %s\n%s", folderError.c_str(), usage().c_str());
            return 2;
        }
        platform::storage::setPersistentDataPath(o->dataDir);
    } else if (std::string missing; !platform::storage::defaultDataFolder(&missing)) {
        std::fprintf(stderr, "bravada: %s; give the folder with --data-dir DIR\n", missing.c_str());
        // The default path is prepared only after the branch above has made sure that there is
        // one.
        return 1;
    } else if (!platform::storage::prepareFolder(platform::storage::persistentDataPath(), &folderError)) {
        std::fprintf(stderr, "bravada: the data folder is unusable: %s (choose another with --data-dir)\n",
                     folderError.c_str());
        return 1;
    }
    // parseOptions already refuses --screenshot together with --headless, so for options from
    // there this catches the build without a window.
    if (!o->screenshot.empty() && (o->headless || !g_window)) {
        std::fprintf(stderr, "bravada: --screenshot needs the window, and this build has none\n%s",
                     usage().c_str());
        return 2;
    }
    // Held until the game returns: a second game on this folder would overwrite this one's save.
    std::string lockError;
    // The lock is taken on the path settled above, so this must stay below the data folder checks.
    // It needs a named variable: a temporary would be released at once.
    const auto lock =
        platform::storage::FolderLock::acquire(platform::storage::persistentDataPath(), &lockError);
    if (!lock) {
        std::fprintf(stderr, "bravada: %s\n", lockError.c_str());
        return 1;
    }
    // A lock that was obtained may still come with a message; that is passed on as a warning and
    // the game goes on.
    if (!lockError.empty()) platform::log::warning("bravada: " + lockError);
    // Keys and platform are set before either runner starts, so the first scene already sees them.
    platform::input::setDeveloperKeys(o->devKeys);
    platform::device::setPlatform(o->platform == "android" ? platform::RuntimePlatform::Android
                                                           : platform::RuntimePlatform::Desktop);
    if (o->headless || !g_window) {
        if (!o->headless) platform::log::info("bravada: no window front end in this build; running headless");
        return runHeadless(*o);
    }
    return g_window(*o);
}

}  // namespace bravada
