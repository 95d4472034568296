// Frame time of the window's renderer at 720 x 1280: a crowd of 160 running figures, 60 props along
// the track, gate labels, two particle effects and a full interface canvas. Run it under Xvfb with
// Mesa's software renderer (see CMakeLists.txt); the goal is a median of at most 16.7 ms.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "desktop/desktop_window.h"
#include "desktop/frame_renderer.h"
#include "desktop/screenshot.h"
#include "engine/setup.h"
#include "engine/world.h"
#include "platform/animation.h"
#include "platform/canvas.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "scenery/cloud_script.h"

using namespace platform;

namespace {
constexpr int kWidth = 720, kHeight = 1280;

// The window, its renderer and the drawable size the benchmarks share. ok turns true only after
// each step of the set-up has succeeded; until then error is what a benchmark reports when it
// skips.
struct Window {
    bravada::desktop::DesktopWindow window;
    bravada::desktop::FrameRenderer renderer;
    int w = 0, h = 0;
    std::string error;
    bool ok = false;
};
// The static initialiser runs on the first call only, so the benchmarks share one window and one
// renderer. A failed set-up returns early with ok still false and is not tried again. The object
// is never deleted and lives until the process ends.
Window& window() {
    static Window* win = [] {
        auto* x = new Window;
        bravada::desktop::WindowConfig c;
        c.width = kWidth;
        c.height = kHeight;
        c.fitToDesktop = false;
        c.resizable = false;
        c.title = "bravada render benchmark";
        if (!x->window.open(c, &x->error)) return x;
        if (!x->renderer.init(&x->error)) return x;
        // With vertical sync on, a swap would wait for the display, and the times would show its
        // refresh period instead of the renderer's cost.
        x->window.setVSync(0);
        // The size actually obtained can differ from the one asked for, so it is read back and
        // passed to each draw; BM_RenderFrame refuses to measure when it differs.
        x->window.drawableSize(x->w, x->h);
        x->ok = true;
        return x;
    }();
    return *win;
}

// Each call makes a new material. Objects that should share one must be given the same pointer, as
// the crowd and the props are through skinMats.
std::shared_ptr<Material> mat(Color c, ShaderKind s = ShaderKind::Standard) {
    auto m = std::make_shared<Material>("bench");
    m->color = c;
    m->shader = s;
    m->enableInstancing = true;  // as the game's instancing switch leaves its repeated materials
    return m;
}

// One layer with two looping states and no transitions, so a figure stays in the state that Play
// picks. The name given to Play in buildScene has to match a state name here.
std::shared_ptr<AnimatorController> figureController() {
    auto c = std::make_shared<AnimatorController>();
    c->name = "Stickman";
    AnimatorParameter speed;
    speed.name = "speed";
    speed.nameHash = Animator::StringToHash("speed");
    speed.defaultFloat = 1.f;
    c->parameters.push_back(speed);
    AnimatorControllerLayer layer;
    layer.name = "Base";
    for (const char* n : {"Run 0", "Idle"}) {
        AnimatorState s;
        s.name = n;
        // The hash is filled in by hand from the same string as the name; change one and the other
        // must follow.
        s.nameHash = Animator::StringToHash(n);
        s.length = 0.6f;
        s.loop = true;
        s.pose = s.name == "Idle" ? FigureAction::Idle : FigureAction::Run;
        layer.states.push_back(s);
    }
    c->layers.push_back(layer);
    return c;
}

// Makes an object under parent, gives it its rectangle and then the component T, which it returns.
// Both anchors sit on the same point, so the rectangle does not stretch with its parent: sizeDelta
// is its whole size and pos its offset from that point.
template <class T>
T* element(Transform* parent, const char* name, Vector2 anchor, Vector2 pos, Vector2 size) {
    GameObject* g = CreateGameObject(name, parent);
    auto* rt = g->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = anchor;
    rt->sizeDelta = size;
    rt->setAnchoredPosition(pos);
    return g->AddComponent<T>();
}
Text* label(Transform* parent, const char* s, Vector2 anchor, Vector2 pos, Vector2 size, int fontSize,
            Color c) {
    auto* t = element<Text>(parent, "Text", anchor, pos, size);
    t->text = s;
    t->fontSize = fontSize;
    t->fontStyle = FontStyle::Bold;
    t->alignment = TextAnchor::MiddleCenter;
    t->color = c;
    auto* sh = t->gameObject()->AddComponent<Shadow>();
    sh->effectDistance = Vector2(2.f, -3.f);
    return t;
}
// A radius of 0 adds no modifier at all, which is how the icons and the coin are made. The Image
// is returned so that a caller can add a shadow or turn it into a fill.
Image* rounded(Transform* parent, const char* name, Vector2 anchor, Vector2 pos, Vector2 size, Color c,
               float radius, const char* sprite = "") {
    auto* im = element<Image>(parent, name, anchor, pos, size);
    im->color = c;
    im->sprite.name = sprite;
    if (radius > 0.f) im->gameObject()->AddComponent<UniformModifier>()->radius = radius;
    return im;
}

// The scene of a level in full swing.
void buildScene(bool shadows) {
    // These settings are global, so each build starts from the defaults and does not inherit what
    // an earlier benchmark left behind.
    platform::resetRenderSettings();
    platform::resetQualitySettings();
    RenderSettings::ambientMode = AmbientMode::Flat;
    RenderSettings::ambientLight = Color(0.45f, 0.47f, 0.52f);
    RenderSettings::fog = true;
    RenderSettings::fogMode = FogMode::Linear;
    RenderSettings::fogColor = Color(0.36f, 0.62f, 0.96f);
    // Linear fog grows evenly between the two distances: at 65 units it is half, (65 - 40) / (90 -
    // 40). Its colour equals the camera's background below, so far props fade into the sky instead
    // of ending at a visible edge.
    RenderSettings::fogStartDistance = 40.f;
    RenderSettings::fogEndDistance = 90.f;
    // As the game sets them at start-up.
    QualitySettings::shadows = shadows ? ShadowQuality::HardOnly : ShadowQuality::Disable;
    QualitySettings::shadowDistance = 40.f;
    QualitySettings::vSyncCount = 0;

    GameObject* cam = CreateGameObject("Main Camera");
    cam->setTag("MainCamera");
    cam->transform()->setPosition({0.f, 9.f, -11.f});
    cam->transform()->setEulerAngles({32.f, 0.f, 0.f});
    auto* c = cam->AddComponent<Camera>();
    c->clearFlags = CameraClearFlags::SolidColor;
    c->backgroundColor = Color(0.36f, 0.62f, 0.96f);
    // The last prop stands at z 102.4 and the camera at z -11, about 114 units apart, so the whole
    // row is still inside the far plane although the fog has covered its end.
    c->farClipPlane = 120.f;
    GameObject* sun = CreateGameObject("Sun");
    sun->transform()->setEulerAngles({50.f, -30.f, 0.f});
    auto* l = sun->AddComponent<Light>();
    l->intensity = 1.1f;
    l->shadows = LightShadows::Hard;
    l->shadowStrength = 0.75f;

    GameObject* ground = CreateGameObject("Ground");
    ground->transform()->setPosition({0.f, 0.f, 40.f});
    ground->transform()->setLocalScale({1.f, 1.f, 12.f});
    auto* gr = ground->AddComponent<MeshRenderer>();
    gr->primitive = PrimitiveType::Plane;
    gr->setSharedMaterial(mat({0.93f, 0.93f, 0.96f}));

    // The crowd: 160 figures in a disc, running out of step.
    auto controller = figureController();
    const Color skins[] = {
        {0.2f, 0.45f, 0.95f}, {0.95f, 0.3f, 0.3f}, {0.3f, 0.8f, 0.35f}, {0.95f, 0.75f, 0.2f}};
    std::vector<std::shared_ptr<Material>> skinMats;
    for (const Color& s : skins) skinMats.push_back(mat(s));
    for (int i = 0; i < 160; ++i) {
        // Turning by the golden angle, about 137.5 degrees, while the radius grows with the square
        // root of i spreads the figures evenly over a disc. The first stands at the centre, the
        // last (i = 159) at 0.28 * 12.6, about 3.5 units out.
        const float a = static_cast<float>(i) * 2.39996f, r = 0.28f * std::sqrt(static_cast<float>(i));
        GameObject* f = CreateGameObject("Stickman");
        f->transform()->setPosition({r * std::cos(a), 0.5f, 3.f + r * std::sin(a)});
        f->transform()->setLocalScale(Vector3(0.5f));
        auto* body = f->AddComponent<SkinnedMeshRenderer>();
        body->primitive = PrimitiveType::Capsule;
        // The crowd uses two of the four materials: every fourth figure takes the second one,
        // which gives 40 of that colour and 120 of the first.
        body->setSharedMaterial(skinMats[static_cast<std::size_t>(i % 4 == 0 ? 1 : 0)]);
        auto* an = f->AddComponent<Animator>();
        an->controller = controller;
        // The start phase steps through seventeenths of the cycle: figure 0 starts at 0, figure 16
        // at 16/17 and figure 17 at 0 again. Without it the whole crowd would move in one pose.
        an->Play("Run 0", 0, static_cast<float>(i % 17) / 17.f);
    }
    // 60 props along the track.
    const PrimitiveType kinds[] = {PrimitiveType::Cube, PrimitiveType::Cylinder, PrimitiveType::Sphere};
    for (int i = 0; i < 60; ++i) {
        GameObject* p = CreateGameObject("Prop");
        // Odd props stand on the right and even ones on the left, 2 to 4.4 units from the middle,
        // which leaves the centre of the track open.
        const float side = (i % 2) ? 1.f : -1.f;
        p->transform()->setPosition(
            {side * (2.f + static_cast<float>(i % 5) * 0.6f), 0.6f, 8.f + static_cast<float>(i) * 1.6f});
        p->transform()->setLocalScale({0.8f, 1.2f, 0.8f});
        p->transform()->setEulerAngles({0.f, static_cast<float>(i * 37), 0.f});
        auto* pr = p->AddComponent<MeshRenderer>();
        // Three shapes against four materials repeat only after 12 props, so the 60 props make 12
        // combinations of shape and material with five props each. Changing either divisor changes
        // how many props can be drawn together.
        pr->primitive = kinds[i % 3];
        pr->setSharedMaterial(skinMats[static_cast<std::size_t>(i % 4)]);
    }
    // Gates with their labels, and two effects.
    for (int i = 0; i < 4; ++i) {
        GameObject* g = CreateGameObject("Gate");
        // The integer division pairs the gates: 0 and 1 stand side by side at z 12, 2 and 3 at z
        // 26.
        g->transform()->setPosition({i % 2 ? 1.6f : -1.6f, 1.2f, 12.f + static_cast<float>(i / 2) * 14.f});
        g->transform()->setLocalScale({2.8f, 2.4f, 0.1f});
        auto* gm = g->AddComponent<MeshRenderer>();
        gm->primitive = PrimitiveType::Cube;
        // Each gate gets a material of its own, half transparent, so gates do not share one as the
        // props do.
        gm->setSharedMaterial(mat(i % 2 ? Color(0.2f, 0.6f, 1.f, 0.5f) : Color(1.f, 0.3f, 0.3f, 0.5f),
                                  ShaderKind::Transparent));
        // The label is not a child of the gate, because the gate's scale of 2.8 by 2.4 by 0.1
        // would distort the text. The offset of -0.1 in z puts it just in front of the gate's
        // face, which is 0.05 from its centre, on the camera's side.
        GameObject* t = CreateGameObject("Label");
        t->transform()->setPosition(g->transform()->position() + Vector3(0.f, 0.2f, -0.1f));
        auto* tm = t->AddComponent<TextMesh>();
        tm->text = i % 2 ? "x2" : "-10";
        tm->fontSize = 60;
        tm->characterSize = 0.15f;
    }
    for (int i = 0; i < 2; ++i) {
        GameObject* fx = CreateGameObject("Sparkle");
        fx->transform()->setPosition({i ? 2.f : -2.f, 0.5f, 6.f});
        auto* ps = fx->AddComponent<ParticleSystem>();
        ps->startLifetime = 1.f;
        ps->startSpeed = 2.f;
        ps->startSize = 0.2f;
        // At 60 particles a second that live one second, each effect levels off near 60. The ten
        // warm-up frames cover only a sixth of a second, so the count still climbs during the
        // first fifty or so measured frames.
        ps->rateOverTime = 60.f;
        ps->startColor = Color(1.f, 0.85f, 0.2f);
        ps->gravityModifier = 0.5f;
    }

    // The interface: coin counter, level bar with stage points, settings, prompt, a skin grid in a
    // faded panel, three buttons with icons.
    GameObject* canvas = CreateGameObject("Canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<CanvasScaler>();
    Transform* root = canvas->transform();
    const Vector2 top(0.5f, 1.f), bottom(0.5f, 0.f), mid(0.5f, 0.5f);
    const Color dark(0.18f, 0.36f, 0.65f), white = Color::white();
    rounded(root, "CoinBar", top, {210.f, -60.f}, {240.f, 80.f}, dark, 1000.f);
    rounded(root, "Coin", top, {120.f, -60.f}, {64.f, 64.f}, Color(1.f, 0.84f, 0.2f), 0.f, "coin");
    label(root, "1250", top, {230.f, -60.f}, {150.f, 70.f}, 44, white);
    rounded(root, "Settings", top, {-290.f, -60.f}, {90.f, 90.f}, white, 0.f, "icon/settings")
        ->gameObject()
        ->AddComponent<Shadow>();
    rounded(root, "LevelBack", top, {0.f, -160.f}, {420.f, 36.f}, Color(0.f, 0.f, 0.f, 0.3f), 1000.f);
    auto* fill =
        rounded(root, "LevelFill", top, {0.f, -160.f}, {420.f, 36.f}, Color(1.f, 0.8f, 0.2f), 1000.f);
    // Lies exactly over LevelBack with the same position and size. A horizontal fill of 0.6 shows
    // 252 of its 420 units, so the dark bar behind stays visible in the rest.
    fill->type = ImageType::Filled;
    fill->fillMethod = FillMethod::Horizontal;
    fill->setFillAmount(0.6f);
    // Five points 100 units apart, from -200 to 200 along the bar; the first three take the fill's
    // colour as stages reached.
    for (int i = 0; i < 5; ++i)
        rounded(root, "Stage", top, {-200.f + static_cast<float>(i) * 100.f, -160.f}, {48.f, 48.f},
                i < 3 ? Color(1.f, 0.8f, 0.2f) : white, 1000.f);
    label(root, "LEVEL 12", top, {0.f, -230.f}, {400.f, 80.f}, 56, white);
    label(root, "DRAG TO MOVE", mid, {0.f, -120.f}, {600.f, 90.f}, 52, white);
    rounded(root, "Hand", mid, {40.f, -230.f}, {110.f, 110.f}, white, 0.f, "icon/hand");
    GameObject* panel = CreateGameObject("Shop", root);
    auto* pr = panel->AddComponent<RectTransform>();
    pr->anchorMin = pr->anchorMax = mid;
    pr->sizeDelta = {640.f, 420.f};
    pr->setAnchoredPosition({0.f, 170.f});
    // The group's alpha applies to the panel and to what is below it, so the tiles, skins and
    // locks added next fade along with their background.
    panel->AddComponent<CanvasGroup>()->alpha = 0.92f;
    panel->AddComponent<Image>()->color = Color(1.f, 1.f, 1.f, 0.85f);
    panel->AddComponent<UniformModifier>()->radius = 40.f;
    for (int i = 0; i < 12; ++i) {
        // Four columns and three rows: i % 4 is the column and i / 4 the row. Tile 6 is in column
        // 2 of row 1, at x = -240 + 320 = 80 and y = 120 - 130 = -10.
        const Vector2 at(-240.f + static_cast<float>(i % 4) * 160.f,
                         120.f - static_cast<float>(i / 4) * 130.f);
        rounded(panel->transform(), "Tile", mid, at, {130.f, 110.f}, Color(0.85f, 0.88f, 0.95f), 20.f);
        rounded(panel->transform(), "Skin", mid, at, {80.f, 80.f}, skins[i % 4], 0.f, "skin/figure");
        // The last six tiles, 6 to 11, carry a lock near their lower right corner, added after the
        // skin so that it is drawn over it.
        if (i > 5)
            rounded(panel->transform(), "Lock", mid, at + Vector2(40.f, -30.f), {40.f, 40.f},
                    Color(0.3f, 0.3f, 0.3f), 0.f, "icon/lock");
    }
    const char* icons[] = {"icon/ad", "icon/shop", "icon/restart"};
    const char* names[] = {"FREE", "SHOP", "RETRY"};
    // Button, icon and label are siblings under the canvas, placed from the same point; the icon
    // and label come after the button so that they are drawn on top of it.
    for (int i = 0; i < 3; ++i) {
        const Vector2 at(-220.f + static_cast<float>(i) * 220.f, 140.f);
        rounded(root, "Button", bottom, at, {200.f, 110.f}, Color(0.3f, 0.75f, 0.35f), 30.f)
            ->gameObject()
            ->AddComponent<Shadow>()
            ->effectDistance = Vector2(0.f, -8.f);
        rounded(root, "Icon", bottom, at + Vector2(-55.f, 0.f), {60.f, 60.f}, white, 0.f, icons[i]);
        label(root, names[i], bottom, at + Vector2(30.f, 0.f), {130.f, 60.f}, 36, white);
    }
}

// Takes a copy, so sorting leaves the caller's samples in the order they were measured. For an
// even count it returns the upper of the two middle values: with 300 samples, index 150. No
// samples give 0.
double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
// Picks a measured sample and does not interpolate: p = 0.9 of 300 samples is index 270 after
// sorting. The min keeps p = 1 on the last element instead of one past it.
double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

void BM_RenderFrame(benchmark::State& state) {
    Window& win = window();
    if (!win.ok) {
        state.SkipWithError(("no window (run under xvfb-run): " + win.error).c_str());
        return;
    }
    // The time depends on the number of pixels, so a window of another size would give figures
    // that cannot be held against the goal.
    if (win.w != kWidth || win.h != kHeight) {
        state.SkipWithError("the window is not 720 x 1280; give Xvfb a larger screen");
        return;
    }
    platform::log::setMinimumLevel(LogLevel::Warning);
    {
        // The World lives in this inner block, so it is destroyed before the settings are reset
        // below and before the next argument builds a scene of its own.
        World world;
        screen::setSize(win.w, win.h);
        buildScene(state.range(0) != 0);
        for (int i = 0; i < 10; ++i) {  // start everything, fill the caches
            world.frame(1.f / 60.f);
            win.renderer.draw(win.w, win.h);
            win.window.swap();
        }
        std::vector<double> frame, render, submit, finish, swap;
        // Room for more than the 300 iterations set below, so no vector has to grow and copy
        // itself while the loop runs.
        for (auto* v : {&frame, &render, &submit, &finish, &swap}) v->reserve(1024);
        using Clock = std::chrono::steady_clock;
        for (auto _ : state) {
            const auto t0 = Clock::now();
            win.window.pollEvents();
            // A fixed step instead of the measured time: a slow machine simulates the same motion
            // as a fast one, so both draw the same sequence of frames.
            world.frame(1.f / 60.f);
            const auto t1 = Clock::now();
            win.renderer.draw(win.w, win.h);
            const auto t2 = Clock::now();
            // GL may queue commands and return before they are carried out. glFinish waits for
            // them, so the drawing is counted here; without it the cost would slip into the swap
            // or a later frame.
            glFinish();
            const auto t3 = Clock::now();
            win.window.swap();
            const auto t4 = Clock::now();
            auto ms = [](Clock::time_point a, Clock::time_point b) {
                return std::chrono::duration<double, std::milli>(b - a).count();
            };
            // frame covers input, simulation and rendering; render leaves out the first two and is
            // the sum of submit, finish and swap. That holds for a single frame: the medians
            // reported below are taken separately and need not add up.
            frame.push_back(ms(t0, t4));
            render.push_back(ms(t1, t4));
            submit.push_back(ms(t1, t2));
            finish.push_back(ms(t2, t3));
            swap.push_back(ms(t3, t4));
        }
        // BRAVADA_BENCH_SHOT=file.png keeps the last frame, to see what was measured.
        if (const char* shot = std::getenv("BRAVADA_BENCH_SHOT")) {
            std::vector<std::uint8_t> px;
            // Drawn again without advancing the world, because the back buffer's contents are not
            // defined after a swap. The pixels have to be read before the swap that follows.
            win.renderer.draw(win.w, win.h);
            std::string why;
            // A failed screenshot is only printed; the measurements already taken are still
            // reported.
            if (!win.renderer.readPixels(win.w, win.h, px) ||
                !bravada::desktop::writePng(shot, win.w, win.h, px, &why))
                std::fprintf(stderr, "bench: no screenshot written: %s\n", why.c_str());
            win.window.swap();
        }
        // Read after the loop, so these counts describe the last frame drawn and are not averages
        // like the times.
        const auto& s = win.renderer.sceneStats();
        state.counters["frame_median_ms"] = median(frame);
        state.counters["frame_p90_ms"] = percentile(frame, 0.9);
        state.counters["render_median_ms"] = median(render);
        // Where the renderer's time goes: handing the frame to GL, GL drawing it, showing it.
        state.counters["submit_ms"] = median(submit);
        state.counters["gpu_ms"] = median(finish);
        state.counters["swap_ms"] = median(swap);
        state.counters["figures"] = s.figures;
        state.counters["instances"] = s.instances;
        state.counters["batches"] = s.batches;
        state.counters["canvas_items"] = win.renderer.canvasItems();
    }
    // The settings are global and outlive the World, so they are put back for whatever benchmark
    // runs next.
    platform::resetRenderSettings();
    platform::resetQualitySettings();
}
// Two runs, with shadows and then without, so their difference is the price of the shadow pass.
// The iteration count is fixed so that each run measures the same stretch of the animation.
BENCHMARK(BM_RenderFrame)->ArgName("shadows")->Arg(1)->Arg(0)->Iterations(300)->Unit(benchmark::kMillisecond);

// A decorated level as the run sees it: the track with its rails, the Meadow's land, decoration
// sections, spawned props, a street with traffic and the cloud layer. Arg merged 0: as the game
// draws it here, the pieces instanced (the combiners leave them); 1: as on a device without
// instancing, each section merged by its combiner.
void BM_DecoratedLevel(benchmark::State& state) {
    Window& win = window();
    if (!win.ok) {
        state.SkipWithError(win.error.c_str());
        return;
    }
    platform::log::setMinimumLevel(LogLevel::Warning);
    {
        World world;
        screen::setSize(win.w, win.h);
        GameObject* camObj = CreateGameObject("Main Camera");
        camObj->setTag("MainCamera");
        // 0: the run's view down on the crowd; 1: the final fight's view towards the horizon.
        const bool horizon = state.range(1) != 0;
        // The first view stands at z 380 and looks only 15 degrees down, so much more of the
        // distance is in the picture; the second looks 35 degrees down from z 20 onto the near
        // track.
        camObj->transform()->setPosition(horizon ? Vector3(0.f, 6.f, 380.f) : Vector3(0.f, 10.f, 20.f));
        camObj->transform()->setEulerAngles({horizon ? 15.f : 35.f, 0.f, 0.f});
        auto* cam = camObj->AddComponent<Camera>();
        cam->farClipPlane = 400.f;
        GameObject* sun = CreateGameObject("Sun");
        sun->transform()->setEulerAngles({50.f, -30.f, 0.f});
        sun->AddComponent<Light>()->type = LightType::Directional;
        const bool merged = state.range(0) != 0;
        // Set before the prefabs are made and the first frame runs, so the combiners find the
        // right answer when they decide whether to merge. It is a global switch and is turned on
        // again at the end.
        graphics::setSupportsInstancing(!merged);
        Instantiate(resources::Load("Prefabs/Scenery/Instancing"));
        Instantiate(resources::Load("Prefabs/Scenery/Clouds"));
        GameObject* level = CreateGameObject("Level");
        GameObject* ground = Instantiate(resources::Load("Prefabs/Track/Ground"), level->transform());
        ground->transform()->setPosition({0.f, -0.5f, 252.5f});
        ground->transform()->setLocalScale({10.f, 1.f, 515.f});
        Instantiate(resources::Load("Prefabs/Track/Scenery/Meadow"), level->transform());
        Instantiate(resources::Load("Prefabs/Track/Scenery/Street"), Vector3(-12.f, -2.f, 300.f),
                    Quaternion(1.f, 0.f, 0.f, 0.f), level->transform());
        // Loading, start-up and any merging happen in these frames, so the measured ones show only
        // the running cost.
        for (int i = 0; i < 10; ++i) {
            world.frame(1.f / 60.f);
            win.renderer.draw(win.w, win.h);
            win.window.swap();
        }
        std::vector<double> frame;
        frame.reserve(1024);
        using Clock = std::chrono::steady_clock;
        for (auto _ : state) {
            const auto t0 = Clock::now();
            win.window.pollEvents();
            world.frame(1.f / 60.f);
            win.renderer.draw(win.w, win.h);
            glFinish();
            win.window.swap();
            // Only the whole frame is timed here, with the same glFinish before the swap, so its
            // median compares with frame_median_ms of BM_RenderFrame.
            frame.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        }
        const auto& s = win.renderer.sceneStats();
        state.counters["frame_median_ms"] = median(frame);
        state.counters["frame_p90_ms"] = percentile(frame, 0.9);
        state.counters["instances"] = s.instances;
        state.counters["batches"] = s.batches;
        state.counters["shadow_casters"] = s.shadowCasters;
        // The clouds are reached through a static pointer, so they are removed explicitly before
        // the World goes. Destroy is deferred, and the extra frame gives it the chance to take
        // effect while the World still exists.
        if (CloudScript::scr) Destroy(CloudScript::scr->gameObject());
        world.frame(1.f / 60.f);
    }
    graphics::setSupportsInstancing(true);
    platform::resetRenderSettings();
}
// The product of the two lists gives four runs. The order of the names matters: merged is read as
// range(0) and horizon as range(1).
BENCHMARK(BM_DecoratedLevel)
    ->ArgNames({"merged", "horizon"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);
}  // namespace

// A crowd's members leaving and joining the render list among N other renderers: the cost of one
// leave and one join, which must not grow with N (no window needed).
void BM_RenderListChurn(benchmark::State& state) {
    World world;
    const auto n = static_cast<std::size_t>(state.range(0));
    std::vector<MeshRenderer*> renderers;
    // The renderers are made before the loop, so only leaving and joining the list is timed, not
    // creating objects.
    renderers.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        GameObject* g = CreateGameObject("Prop");
        auto* r = g->AddComponent<MeshRenderer>();
        r->primitive = PrimitiveType::Cube;
        renderers.push_back(r);
    }
    std::size_t k = 0;
    for (auto _ : state) {
        MeshRenderer* r = renderers[k];
        // With n = 100 the step is 34, so k runs 0, 34, 68, 2, 36 and so on. The remainder keeps
        // it a valid index for the next iteration.
        k = (k + n / 3 + 1) % n;  // all over the list, not only its end
        // Disabling and enabling the same renderer leaves as many enabled after an iteration as
        // before it, so n stays the same throughout a run.
        r->setEnabled(false);
        r->setEnabled(true);
    }
    benchmark::DoNotOptimize(rendering::renderers().size());
}
// Each size is ten times the one before, so a cost that depended on the length of the list would
// stand out between the three times.
BENCHMARK(BM_RenderListChurn)->ArgName("renderers")->Arg(100)->Arg(1000)->Arg(10000);

BENCHMARK_MAIN();
