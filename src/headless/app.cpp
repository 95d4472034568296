#include "headless/app.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "autoplay/autoplayer.h"
#include "engine/sdk/outside_services.h"
#include "engine/world.h"
#include "platform/device.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/storage.h"

namespace bravada {
namespace {
WindowRunner g_window = nullptr;
// Seconds of play after which the built-in player gives a level up as stuck.
constexpr float kLongestLevel = 900.f;

template <class T>
bool parseNumber(const char* s, T& out) {
    const char* end = s + std::strlen(s);
    auto r = std::from_chars(s, end, out);
    return r.ec == std::errc() && r.ptr == end;
}
}  // namespace

void setWindowRunner(WindowRunner runner) { g_window = runner; }

std::string usage() {
    return "usage: bravada [--data-dir DIR] [--size WxH] [--headless] [--frames N | --seconds S]\n"
           "               [--autoplay] [--levels N] [--seed N] [--screenshot FILE.png]\n"
           "               [--platform desktop|android] [--dev-keys]\n";
}

std::optional<Options> parseOptions(int argc, char** argv, std::string* error) {
    Options o;
    auto fail = [&](std::string m) -> std::optional<Options> {
        if (error) *error = std::move(m);
        return std::nullopt;
    };
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc) return nullptr;
            (void)what;
            return argv[++i];
        };
        if (a == "--headless") o.headless = true;
        else if (a == "--dev-keys") o.devKeys = true;
        else if (a == "--autoplay") o.autoplay = true;
        else if (a == "--data-dir") {
            const char* v = value("DIR");
            if (!v || !*v) return fail("--data-dir needs a folder");
            o.dataDir = v;
        } else if (a == "--size") {
            const char* v = value("WxH");
            if (!v) return fail("--size needs WxH");
            std::string s = v;
            auto x = s.find('x');
            if (x == std::string::npos || !parseNumber(s.substr(0, x).c_str(), o.width) ||
                !parseNumber(s.substr(x + 1).c_str(), o.height) || o.width < 64 || o.height < 64 || o.width > 16384 ||
                o.height > 16384)
                return fail("--size needs WxH, e.g. 720x1280");
        } else if (a == "--frames") {
            const char* v = value("N");
            std::int64_t n = 0;
            if (!v || !parseNumber(v, n) || n < 0) return fail("--frames needs a whole number of frames");
            o.frames = n;
        } else if (a == "--seconds") {
            const char* v = value("S");
            char* end = nullptr;
            double d = v ? std::strtod(v, &end) : -1;
            if (!v || *end || !(d >= 0)) return fail("--seconds needs a number of seconds");
            o.seconds = d;
        } else if (a == "--levels") {
            const char* v = value("N");
            int n = 0;
            if (!v || !parseNumber(v, n) || n < 1) return fail("--levels needs a positive whole number");
            o.levels = n;
        } else if (a == "--seed") {
            const char* v = value("N");
            if (!v || !parseNumber(v, o.seed)) return fail("--seed needs a whole number");
        } else if (a == "--screenshot") {
            const char* v = value("FILE");
            if (!v || !*v) return fail("--screenshot needs a file name");
            o.screenshot = v;
        } else if (a == "--platform") {
            const char* v = value("NAME");
            if (!v || (std::strcmp(v, "desktop") != 0 && std::strcmp(v, "android") != 0))
                return fail("--platform is desktop or android");
            o.platform = v;
        } else {
            return fail("unknown argument " + a);
        }
    }
    if (o.frames && o.seconds) return fail("--frames and --seconds cannot be combined");
    if (o.levels && !o.autoplay) return fail("--levels needs --autoplay");
    return o;
}

int runHeadless(const Options& o) {
    platform::World world;
    platform::Random::InitState(o.seed);
    platform::sdk::resetSimulatedAdNetwork(o.seed).setAutoClose(true);
    const float dt = 1.f / 60.f;
    if (!world.loadSceneNow(0)) return 1;
    std::int64_t limit = o.frames ? *o.frames : (o.seconds ? static_cast<std::int64_t>(*o.seconds * 60.0 + 0.5) : -1);
    if (limit < 0 && !(o.autoplay && o.levels)) {
        platform::log::info("bravada: headless without --frames or --seconds runs 600 frames");
        limit = 600;
    }
    if (!o.autoplay) {
        for (std::int64_t f = 0; f < limit; ++f) world.frame(dt);
        return 0;
    }
    autoplay::Autoplayer player(o.seed);
    for (std::int64_t f = 0; limit < 0 || f < limit; ++f) {
        player.beforeFrame(dt);
        world.frame(dt);
        if (auto report = player.afterFrame(dt)) {
            std::printf("%s\n", report->line().c_str());
            std::fflush(stdout);
            if (o.levels && player.levelsFinished() >= *o.levels) return 0;
        }
        // A level that never ends (a body that never rests, a panel without a button) is a fault.
        if (player.levelSeconds() > kLongestLevel) {
            std::fprintf(stderr, "bravada: autoplay: level %d did not finish within %d seconds\n",
                         player.levelsFinished() + 1, static_cast<int>(kLongestLevel));
            return 1;
        }
    }
    return 0;
}

int runApp(int argc, char** argv) {
    std::string error;
    auto o = parseOptions(argc, argv, &error);
    if (!o) {
        std::fprintf(stderr, "bravada: %s\n%s", error.c_str(), usage().c_str());
        return 2;
    }
    if (!o->dataDir.empty()) platform::storage::setPersistentDataPath(o->dataDir);
    platform::Input::setDeveloperKeys(o->devKeys);
    platform::Device::setPlatform(o->platform == "android" ? platform::RuntimePlatform::Android
                                                           : platform::RuntimePlatform::Desktop);
    if (o->headless || !g_window) {
        if (!o->headless) platform::log::info("bravada: no window front end in this build; running headless");
        return runHeadless(*o);
    }
    return g_window(*o);
}

}  // namespace bravada
