// The game on a web page: the engine's frame loop handed to the browser's animation frames, drawn
// by the window's renderer into a WebGL 2 canvas, with touch and mouse as the finger, Web Audio for
// sound and the data folder kept in IndexedDB by the page's script.
#include <dirent.h>
#include <emscripten.h>
#include <emscripten/html5.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "autoplay/autoplayer.h"
#include "autoplay/game_view.h"
#include "desktop/frame_capture.h"
#include "desktop/frame_renderer.h"
#include "desktop/input_mapper.h"
#include "engine/sdk/outside_services.h"
#include "engine/setup.h"
#include "engine/world.h"
#include "headless/app.h"
#include "platform/audio.h"
#include "platform/device.h"
#include "platform/random.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/storage.h"
#include "web/web_audio.h"

namespace bravada::web {
namespace {
constexpr const char* kCanvas = "#canvas";
// Real frames longer than this (a hidden tab, a debugger stop) count as this long.
constexpr double kLongestFrame = 0.1;
// How often the data folder is looked at for a change to keep in IndexedDB.
constexpr int kSaveCheckFrames = 15;

EM_JS(void, pageFailed, (const char* message), { Module.bravadaFailed(UTF8ToString(message)); });
EM_JS(void, pageFinished, (), { Module.bravadaFinished(); });
EM_JS(void, pageKeepData, (), { Module.bravadaKeepData(); });
EM_JS(void, pageOpen, (const char* address),
      { window.open(UTF8ToString(address), "_blank", "noopener,noreferrer"); });
EM_JS(void, pageFirstFrame, (), { Module.bravadaFirstFrame(); });

// A change in the data folder: names, sizes and modification times folded into one number, read
// without allocating.
std::uint64_t dataFolderStamp(const char* folder) {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](std::uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    DIR* d = opendir(folder);
    if (!d) return 0;
    char path[512];
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        std::snprintf(path, sizeof path, "%s/%s", folder, e->d_name);
        struct stat st {};
        if (stat(path, &st) != 0) continue;
        for (const char* c = e->d_name; *c; ++c) mix(static_cast<unsigned char>(*c));
        mix(static_cast<std::uint64_t>(st.st_size));
        mix(static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1000000000ull +
            static_cast<std::uint64_t>(st.st_mtim.tv_nsec));
    }
    closedir(d);
    return h;
}

struct Page {
    Options options;
    desktop::FrameRenderer renderer;
    desktop::FrameCapture captures;
    desktop::InputMapper input;
    std::unique_ptr<platform::World> world;
    std::unique_ptr<autoplay::Autoplayer> player;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
    double start = 0.0, last = 0.0;
    std::int64_t frames = 0;
    bool stopped = false;
    // The primary touch is the finger; a second one is ignored. (What the adverts take is the
    // input mapper's business, as in the window.)
    long primaryTouch = -1;
    bool mouseDown = false;
    int width = 1, height = 1;
    double cssWidth = 1.0, cssHeight = 1.0;
    std::uint64_t dataStamp = 0;
};
// The page lives until the tab closes; the loop stops before it would be released.
Page* g_page = nullptr;

void syncSize(Page& p) {
    emscripten_get_canvas_element_size(kCanvas, &p.width, &p.height);
    emscripten_get_element_css_size(kCanvas, &p.cssWidth, &p.cssHeight);
    p.width = std::max(1, p.width);
    p.height = std::max(1, p.height);
    p.input.setWindowSize(std::max(1, static_cast<int>(std::lround(p.cssWidth))),
                          std::max(1, static_cast<int>(std::lround(p.cssHeight))), p.width, p.height);
    platform::screen::setSize(p.width, p.height);
}

void stop(Page& p) {
    if (p.stopped) return;
    p.stopped = true;
    emscripten_cancel_main_loop();
    pageKeepData();
}

void frame() {
    Page& p = *g_page;
    if (p.stopped) return;
    syncSize(p);
    const double now = emscripten_get_now() / 1000.0;
    if (p.frames == 0) p.start = now;
    const double dt = p.frames == 0 ? 1.0 / 60.0 : now - p.last;
    p.last = now;
    const float frameDt = static_cast<float>(std::clamp(dt, 0.0, kLongestFrame));
    const Options& o = p.options;
    bool levelsDone = false;
    if (o.autoplay) p.player->beforeFrame(frameDt);
    p.world->frame(frameDt);
    if (o.autoplay) {
        if (auto report = p.player->afterFrame(frameDt)) {
            std::printf("%s\n", report->line().c_str());
            std::fflush(stdout);
            levelsDone = o.levels && p.player->levelsFinished() >= *o.levels;
        }
    }
    ++p.frames;
    if (stopForContent(*p.world)) {
        pageFailed(("the game's content could not be loaded (" + p.world->contentFailure() + ")").c_str());
        stop(p);
        return;
    }
    p.renderer.draw(p.width, p.height);
    p.captures.writePending(p.renderer, p.width, p.height);
    if (p.frames == 1) pageFirstFrame();
    if (p.frames % kSaveCheckFrames == 0) {
        const std::uint64_t stamp = dataFolderStamp(platform::storage::persistentDataPath().c_str());
        if (stamp != p.dataStamp) {
            p.dataStamp = stamp;
            pageKeepData();
        }
    }
    const bool finished =
        levelsDone || (o.frames && p.frames >= *o.frames) || (o.seconds && now - p.start >= *o.seconds);
    if (finished) {
        stop(p);
        pageFinished();
    }
}

// ---- input -----------------------------------------------------------------------------------------
EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void*) {
    Page& p = *g_page;
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (!t.isChanged) continue;
        const float nx = static_cast<float>(t.targetX / std::max(1.0, p.cssWidth));
        const float ny = static_cast<float>(t.targetY / std::max(1.0, p.cssHeight));
        if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
            if (p.primaryTouch >= 0 || p.mouseDown) continue;  // a second finger is not the finger
            p.primaryTouch = t.identifier;
            p.input.fingerDown(t.identifier, nx, ny);
        } else if (t.identifier == p.primaryTouch) {
            if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
                p.input.fingerMove(t.identifier, nx, ny);
            } else {
                p.input.fingerUp(t.identifier, nx, ny);
                p.primaryTouch = -1;
            }
        }
    }
    return EM_TRUE;  // no scrolling, zooming or mouse events made up from the touch
}

EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void*) {
    Page& p = *g_page;
    if (e->button != 0 && type != EMSCRIPTEN_EVENT_MOUSEMOVE) return EM_FALSE;
    const auto x = static_cast<float>(e->targetX), y = static_cast<float>(e->targetY);
    switch (type) {
        case EMSCRIPTEN_EVENT_MOUSEDOWN:
            if (p.primaryTouch >= 0 || p.mouseDown) break;
            p.mouseDown = true;
            p.input.mouseDown(x, y);
            break;
        case EMSCRIPTEN_EVENT_MOUSEMOVE:
            if (p.mouseDown) p.input.mouseMove(x, y);
            break;
        case EMSCRIPTEN_EVENT_MOUSEUP:
            if (!p.mouseDown) break;
            p.input.mouseUp(x, y);
            p.mouseDown = false;
            break;
        default:
            break;
    }
    return EM_TRUE;
}

// A release outside the canvas still ends the drag, at the canvas' edge.
EM_BOOL onWindowMouseUp(int, const EmscriptenMouseEvent* e, void*) {
    Page& p = *g_page;
    if (!p.mouseDown || e->button != 0) return EM_FALSE;
    const double x = std::clamp(static_cast<double>(e->targetX), 0.0, p.cssWidth);
    const double y = std::clamp(static_cast<double>(e->targetY), 0.0, p.cssHeight);
    p.input.mouseUp(static_cast<float>(x), static_cast<float>(y));
    p.mouseDown = false;
    return EM_FALSE;
}

EM_BOOL onKey(int, const EmscriptenKeyboardEvent* e, void*) {
    if (e->repeat) return EM_FALSE;
    // The window's key names: a letter as itself, the space bar as "Space".
    g_page->input.key(std::strcmp(e->key, " ") == 0 ? "Space" : e->key);
    return EM_FALSE;
}

EM_BOOL onBlur(int, const EmscriptenFocusEvent*, void*) {
    Page& p = *g_page;
    p.input.releaseAll();
    p.primaryTouch = -1;
    p.mouseDown = false;
    return EM_FALSE;
}

void listen() {
    emscripten_set_touchstart_callback(kCanvas, nullptr, EM_FALSE, onTouch);
    emscripten_set_touchmove_callback(kCanvas, nullptr, EM_FALSE, onTouch);
    emscripten_set_touchend_callback(kCanvas, nullptr, EM_FALSE, onTouch);
    emscripten_set_touchcancel_callback(kCanvas, nullptr, EM_FALSE, onTouch);
    emscripten_set_mousedown_callback(kCanvas, nullptr, EM_FALSE, onMouse);
    emscripten_set_mousemove_callback(kCanvas, nullptr, EM_FALSE, onMouse);
    emscripten_set_mouseup_callback(kCanvas, nullptr, EM_FALSE, onMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, onWindowMouseUp);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, onKey);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, onBlur);
}

int runPage(const Options& o) {
    static Page page;
    g_page = &page;
    Page& p = page;
    p.options = o;
    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.majorVersion = 2;
    attrs.minorVersion = 0;
    attrs.alpha = EM_FALSE;
    attrs.depth = EM_TRUE;
    attrs.antialias = EM_FALSE;
    // Screenshots (the engine's capture) read the drawn frame back.
    attrs.preserveDrawingBuffer = EM_FALSE;
    p.context = emscripten_webgl_create_context(kCanvas, &attrs);
    if (p.context <= 0 || emscripten_webgl_make_context_current(p.context) != EMSCRIPTEN_RESULT_SUCCESS) {
        pageFailed("this browser offers no WebGL 2: the game cannot draw here");
        return 1;
    }
    std::string error;
    if (!p.renderer.init(&error)) {
        pageFailed(("the renderer could not start: " + error).c_str());
        return 1;
    }
    p.captures.install();
    platform::device::setOpener([](const std::string& address) { pageOpen(address.c_str()); });
    platform::audio::setBackend(WebAudio::open(platform::resources::contentRoot() + "/Sounds"));
    syncSize(p);
    p.world = std::make_unique<platform::World>();
    platform::Random::InitState(o.seed);
    // On the page the player closes adverts; they do not close by themselves.
    platform::sdk::resetSimulatedAdNetwork(o.seed).setAutoClose(false);
    if (!p.world->loadSceneNow(0)) {
        pageFailed(("the game's content could not be loaded (" + p.world->contentFailure() + ")").c_str());
        return 1;
    }
    p.player = std::make_unique<autoplay::Autoplayer>(o.seed);
    p.dataStamp = dataFolderStamp(platform::storage::persistentDataPath().c_str());
    listen();
    // The browser calls each frame; main returns and the page keeps running.
    emscripten_set_main_loop(frame, 0, EM_FALSE);
    return 0;
}

const bool registered = [] {
    bravada::setWindowRunner(&runPage);
    return true;
}();
}  // namespace
}  // namespace bravada::web

// The page's test hook (`?test`) reads these.
extern "C" {
EMSCRIPTEN_KEEPALIVE const char* bravada_test_view() {
    static char text[256];
    const auto v = bravada::autoplay::observeGame();
    std::snprintf(text, sizeof text,
                  "{\"menu\":%s,\"running\":%s,\"leader\":%s,\"leaderX\":%.4f,\"level\":%d,\"coins\":%d,"
                  "\"frames\":%lld}",
                  v.menu ? "true" : "false", v.running ? "true" : "false", v.leader ? "true" : "false",
                  static_cast<double>(v.leaderX), v.level, v.coins,
                  static_cast<long long>(bravada::web::g_page ? bravada::web::g_page->frames : 0));
    return text;
}
}
