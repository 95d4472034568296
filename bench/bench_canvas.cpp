// One frame of the real game scene on its menu, headless, and the canvas layout of that scene alone.
// Goal: the canvas is a small part of a menu frame.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/canvas/canvas_system.h"
#include "engine/setup.h"
#include "engine/world.h"
#include "frame/static_objects.h"
#include "platform/random.h"
#include "platform/storage.h"

namespace {
const float kFrame = 1.f / 60.f;

// The real scenes from process start up to the game scene's menu, with a scratch data folder.
struct MenuScene {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("bravada-bench-canvas-" + std::to_string(::getpid()));
    std::string previousDir = platform::storage::persistentDataPath();
    std::unique_ptr<platform::World> world;
    bool ready = false;

    MenuScene() {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        platform::storage::setPersistentDataPath(dir.string());
        world = std::make_unique<platform::World>();
        platform::Random::InitState(1);
        if (!world->loadSceneNow(0)) return;
        for (int i = 0; i < 1200 && !ready; ++i) {
            world->frame(kFrame);
            const StandardAssets::CanvasChecker* c = StandardAssets::CanvasChecker::scr.get();
            ready = platform::scenes::activeSceneIndex() == 1 && c && c->menu && c->menu->activeInHierarchy();
        }
        // Let the fade-in and the menu's own animations settle.
        for (int i = 0; i < 120; ++i) world->frame(kFrame);
    }
    ~MenuScene() {
        world.reset();
        platform::storage::setPersistentDataPath(previousDir);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// Objects the layout visits below (and with) t.
int activeObjects(const platform::Transform* t) {
    if (!t->gameObject()->activeSelf()) return 0;
    int n = 1;
    for (const platform::Transform* c : t->children()) n += activeObjects(c);
    return n;
}

void BM_MenuFrame(benchmark::State& state) {
    MenuScene scene;
    if (!scene.ready) {
        state.SkipWithError("the game scene's menu did not come up");
        return;
    }
    for (auto _ : state) scene.world->frame(kFrame);
}
BENCHMARK(BM_MenuFrame)->Unit(benchmark::kMicrosecond);

void BM_MenuCanvasLayout(benchmark::State& state) {
    MenuScene scene;
    platform::CanvasSystem* canvas = &scene.world->canvas();
    if (!scene.ready || !canvas) {
        state.SkipWithError("the game scene's menu did not come up");
        return;
    }
    int objects = 0;
    for (const platform::Canvas* c : canvas->rootCanvases()) objects += activeObjects(c->transform());
    for (auto _ : state) canvas->layout();
    state.counters["objects"] = objects;
    state.counters["ns_per_object"] =
        benchmark::Counter(static_cast<double>(objects),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MenuCanvasLayout)->Unit(benchmark::kMicrosecond);
}  // namespace
