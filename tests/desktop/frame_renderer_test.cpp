// The real window draws a small scene built in code; pixels are read back and checked where the
// scene's parts must appear. Runs under Xvfb with Mesa's software renderer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>

#include "desktop/frame_capture.h"
#include "desktop_test_support.h"
#include "engine/setup.h"
#include "engine/world.h"
#include "platform/animation.h"
#include "platform/canvas.h"
#include "platform/device.h"
#include "platform/render.h"

using namespace platform;
using desktop_test::DrawingWindow;
using desktop_test::Rgb;

namespace {

std::shared_ptr<Material> material(Color c, ShaderKind shader = ShaderKind::Standard) {
    auto m = std::make_shared<Material>("test");
    m->color = c;
    m->shader = shader;
    return m;
}

// A clean environment for every test: no fog, flat grey ambient, and the default quality.
struct Environment {
    Environment() {
        platform::resetRenderSettings();
        platform::resetQualitySettings();
        RenderSettings::ambientMode = AmbientMode::Flat;
        RenderSettings::ambientLight = Color(0.4f, 0.4f, 0.4f);
        QualitySettings::shadows = ShadowQuality::Disable;
    }
    ~Environment() {
        platform::resetRenderSettings();
        platform::resetQualitySettings();
    }
};

Camera* addCamera(Vector3 pos, Vector3 euler, Color background) {
    GameObject* g = CreateGameObject("Main Camera");
    g->setTag("MainCamera");
    g->transform()->setPosition(pos);
    g->transform()->setEulerAngles(euler);
    auto* cam = g->AddComponent<Camera>();
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = background;
    return cam;
}

void addSun(Vector3 euler, float intensity) {
    GameObject* g = CreateGameObject("Sun");
    g->transform()->setEulerAngles(euler);
    auto* l = g->AddComponent<Light>();
    l->type = LightType::Directional;
    l->intensity = intensity;
}

// A light casting hard shadows of `strength`.
void addShadowingSun(Vector3 euler, float intensity, float strength) {
    GameObject* g = CreateGameObject("Sun");
    g->transform()->setEulerAngles(euler);
    auto* l = g->AddComponent<Light>();
    l->intensity = intensity;
    l->shadows = LightShadows::Hard;
    l->shadowStrength = strength;
}

MeshRenderer* addShape(const char* name, PrimitiveType kind, Vector3 pos, Vector3 scale, Color c) {
    GameObject* g = CreateGameObject(name);
    g->transform()->setPosition(pos);
    g->transform()->setLocalScale(scale);
    auto* r = g->AddComponent<MeshRenderer>();
    r->primitive = kind;
    r->setSharedMaterial(material(c));
    return r;
}

GameObject* addCanvas() {
    GameObject* g = CreateGameObject("Canvas");
    g->AddComponent<RectTransform>();
    g->AddComponent<Canvas>();
    return g;
}

// A screen canvas over a plain background, seen by a camera straight down the z axis.
GameObject* addCanvasOver(Color background) {
    addCamera({0.f, 0.f, -10.f}, {0.f, 0.f, 0.f}, background);
    return addCanvas();
}

// An element placed by its lower-left corner in screen pixels (the canvas has no scaler).
template <class T>
T* addElement(GameObject* parent, const char* name, float x, float y, float w, float h) {
    GameObject* g = CreateGameObject(name, parent->transform());
    auto* rt = g->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = Vector2(0.f);
    rt->pivot = Vector2(0.f);
    rt->sizeDelta = Vector2(w, h);
    rt->setAnchoredPosition(Vector2(x, y));
    return g->AddComponent<T>();
}

Rgb screenAt(const DrawingWindow& w, const Camera& cam, Vector3 world) {
    Vector3 s = cam.WorldToScreenPoint(world);
    return w.at(static_cast<int>(s.x), static_cast<int>(s.y));
}

bool reddish(Rgb c) {
    return c.r > 140 && c.g < 60 && c.b < 60;
}
bool greenish(Rgb c) {
    return c.g > 100 && c.r < c.g / 2 + 10 && c.b < c.g / 2 + 10;
}

}  // namespace

// The test scene: a red cube on a green plane under a blue sky, an image filled to one half, a text.
TEST(FrameRenderer, DrawsCubeOnPlaneFilledImageAndText) {
    BRAVADA_NEED_WINDOW(w);
    Environment env;
    World world;
    const Color sky(0.1f, 0.15f, 0.35f);
    Camera* cam = addCamera({0.f, 2.5f, -6.f}, {18.f, 0.f, 0.f}, sky);
    addSun({50.f, -30.f, 0.f}, 0.8f);
    addShape("Ground", PrimitiveType::Plane, {0.f, 0.f, 2.f}, {1.f, 1.f, 1.f}, {0.2f, 0.7f, 0.2f});
    MeshRenderer* cube =
        addShape("Cube", PrimitiveType::Cube, {0.f, 0.5f, 0.f}, {1.f, 1.f, 1.f}, {0.9f, 0.1f, 0.1f});
    GameObject* canvas = addCanvas();
    auto* bar = addElement<Image>(canvas, "Bar", 20.f, 20.f, 200.f, 60.f);
    bar->color = Color(0.1f, 0.3f, 1.f);
    bar->type = ImageType::Filled;
    bar->fillMethod = FillMethod::Horizontal;
    bar->fillOrigin = 0;
    bar->setFillAmount(0.5f);
    auto* text = addElement<Text>(canvas, "Label", 20.f, 540.f, 320.f, 80.f);
    text->text = "HELLO";
    text->fontSize = 48;
    text->fontStyle = FontStyle::Bold;
    text->color = Color(1.f, 0.9f, 0.f);
    ASSERT_TRUE(w->renderer.textAvailable()) << "the system font is missing";

    w->run(3);
    const Rgb skyRgb{26, 38, 89};
    // The sky where nothing else is.
    EXPECT_TRUE(desktop_test::near(w->at(w->width - 10, w->height - 10), skyRgb, 3));
    // The cube where the camera sees its centre, the plane beside it.
    EXPECT_TRUE(reddish(screenAt(*w, *cam, {0.f, 0.5f, -0.5f})));
    for (float x : {-1.5f, 1.5f}) {
        const Rgb c = screenAt(*w, *cam, {x, 0.f, 1.f});
        EXPECT_TRUE(greenish(c)) << x << ": " << c.r << " " << c.g << " " << c.b << " at "
                                 << cam->WorldToScreenPoint({x, 0.f, 1.f}).x << ", "
                                 << cam->WorldToScreenPoint({x, 0.f, 1.f}).y;
    }
    // The image's left half is drawn, its right half is not.
    const Rgb blue{26, 77, 255};
    EXPECT_GT(w->count(22, 22, 118, 78, blue, 4), 96 * 56 * 95 / 100);
    EXPECT_EQ(w->count(122, 22, 218, 78, blue, 60), 0);
    // The text: yellow inside its rectangle and nowhere else in the sky above the scene.
    const Rgb yellow{255, 230, 0};
    EXPECT_GT(w->count(20, 540, 340, 620, yellow, 40), 500);
    EXPECT_EQ(w->count(0, 440, w->width, 530, yellow, 40), 0);
    EXPECT_EQ(w->count(0, 625, w->width, 640, yellow, 40), 0);

    // What is drawn follows the render data: without the cube the plane shows through.
    cube->gameObject()->SetActive(false);
    bar->setFillAmount(1.f);
    w->run(1);
    EXPECT_TRUE(greenish(screenAt(*w, *cam, {0.f, 0.f, 0.5f})));
    EXPECT_FALSE(reddish(screenAt(*w, *cam, {0.f, 0.5f, -0.5f})));
    EXPECT_GT(w->count(122, 22, 218, 78, blue, 4), 96 * 56 * 95 / 100);
}

// A mask clips what it holds to its own rounded shape (a button's shine stays inside the button),
// and a soft mask fades it out towards its edges (the map's islands at the ends of their view).
TEST(FrameRenderer, MasksClipToTheirRoundedShapeAndFadeAtSoftEdges) {
    BRAVADA_NEED_WINDOW(w);
    Environment env;
    World world;
    GameObject* canvas = addCanvasOver(Color::black());
    auto* rounded = addElement<Image>(canvas, "Button", 40.f, 40.f, 200.f, 120.f);
    rounded->color = Color(1.f, 1.f, 1.f, 0.f);
    rounded->gameObject()->AddComponent<UniformModifier>()->radius = 40.f;
    rounded->gameObject()->AddComponent<RectMask2D>();
    addElement<Image>(rounded->gameObject(), "Shine", -20.f, -20.f, 240.f, 160.f)->color = Color::white();
    auto* soft = addElement<Image>(canvas, "View", 40.f, 300.f, 200.f, 200.f);
    soft->color = Color(1.f, 1.f, 1.f, 0.f);
    soft->gameObject()->AddComponent<RectMask2D>()->softness = Vector2(0.f, 50.f);
    addElement<Image>(soft->gameObject(), "Island", -20.f, -20.f, 240.f, 240.f)->color = Color::white();
    w->run(1);
    const Rgb black{0, 0, 0}, white{255, 255, 255};
    // Rounded: the corners are cut round, the sides and the middle kept, nothing outside.
    EXPECT_TRUE(desktop_test::near(w->at(43, 43), black, 8)) << "inside the box, outside its corner";
    EXPECT_TRUE(desktop_test::near(w->at(236, 156), black, 8));
    EXPECT_TRUE(desktop_test::near(w->at(140, 100), white, 8));
    EXPECT_TRUE(desktop_test::near(w->at(42, 100), white, 8)) << "the side between the corners";
    EXPECT_TRUE(desktop_test::near(w->at(140, 30), black, 8)) << "the shine beyond the box";
    // Soft: full in the middle, fading over 50 pixels towards the top and the bottom, not the sides.
    EXPECT_TRUE(desktop_test::near(w->at(140, 400), white, 8));
    EXPECT_TRUE(desktop_test::near(w->at(42, 400), white, 8));
    const int nearTop = w->at(140, 490).r, midFade = w->at(140, 475).r;
    EXPECT_GT(nearTop, 10);
    EXPECT_LT(nearTop, midFade);
    EXPECT_LT(midFade, 235);
    EXPECT_TRUE(desktop_test::near(w->at(140, 505), black, 8));
}

// Multisampling smooths a slanted edge: off on a software renderer unless forced, and when on the
// edge's pixels take shades between the box and the sky, while the scene stays where it was.
TEST(FrameRenderer, MultisamplingSmoothsEdgesAndIsOffOnSoftwareGl) {
    BRAVADA_NEED_WINDOW(w);
    Environment env;
    World world;
    addCamera({0.f, 0.f, -5.f}, {0.f, 0.f, 0.f}, Color::black());
    MeshRenderer* box =
        addShape("Box", PrimitiveType::Quad, {0.f, 0.f, 0.f}, {3.f, 3.f, 1.f}, {1.f, 1.f, 1.f});
    box->sharedMaterials[0]->shader = ShaderKind::Unlit;
    box->transform()->setEulerAngles({0.f, 0.f, 17.f});
    QualitySettings::antiAliasing = 4;
    auto partial = [&] {
        int n = 0;
        for (int y = 0; y < w->height; ++y)
            for (int x = 0; x < w->width; ++x) n += w->at(x, y).r > 40 && w->at(x, y).r < 215;
        return n;
    };
    w->run(1);
    EXPECT_EQ(w->renderer.samples(), 1) << "Mesa's software renderer draws without";
    const int hard = partial();
    const int whiteHard = w->count(0, 0, w->width, w->height, {255, 255, 255}, 2);
    w->renderer.forceSamples(4);
    w->run(1);
    EXPECT_EQ(w->renderer.samples(), 4);
    const int smooth = partial();
    EXPECT_GT(smooth, hard + 400) << "the quad's four edges take in-between shades";
    EXPECT_NEAR(w->count(0, 0, w->width, w->height, {255, 255, 255}, 2), whiteHard, whiteHard / 50)
        << "the inside is drawn as before";
    w->renderer.forceSamples(0);
    w->run(1);
    EXPECT_EQ(w->renderer.samples(), 1);
    EXPECT_EQ(partial(), hard);
}

// Fill methods, origins, corner rounding and sprites, each checked at points that must and must not
// be covered (as fractions of the element's rectangle).
TEST(FrameRenderer, ImageFillsRoundingAndSpritesCoverTheRightParts) {
    BRAVADA_NEED_WINDOW(w);
    Environment env;
    struct Case {
        const char* what;
        std::function<void(Image&)> setup;
        std::vector<Vector2> covered, uncovered;
    };
    auto filled = [](FillMethod m, int origin, float amount, bool clockwise = true) {
        return [=](Image& im) {
            im.type = ImageType::Filled;
            im.fillMethod = m;
            im.fillOrigin = origin;
            im.fillClockwise = clockwise;
            im.setFillAmount(amount);
        };
    };
    const std::vector<Case> cases = {
        {"radial 360 from the top, clockwise, a quarter",
         filled(FillMethod::Radial360, 2, 0.25f),
         {{0.75f, 0.75f}},
         {{0.25f, 0.75f}, {0.75f, 0.25f}, {0.25f, 0.25f}}},
        {"radial 360 from the top, anticlockwise, a quarter",
         filled(FillMethod::Radial360, 2, 0.25f, false),
         {{0.25f, 0.75f}},
         {{0.75f, 0.75f}, {0.75f, 0.25f}}},
        {"radial 360 from the bottom, clockwise, half",
         filled(FillMethod::Radial360, 0, 0.5f),
         {{0.25f, 0.5f}, {0.25f, 0.2f}},
         {{0.75f, 0.5f}, {0.75f, 0.8f}}},
        {"vertical from the bottom, 0.3",
         filled(FillMethod::Vertical, 0, 0.3f),
         {{0.5f, 0.15f}},
         {{0.5f, 0.5f}}},
        {"vertical from the top, 0.3",
         filled(FillMethod::Vertical, 1, 0.3f),
         {{0.5f, 0.85f}},
         {{0.5f, 0.5f}}},
        {"horizontal from the right, a quarter",
         filled(FillMethod::Horizontal, 1, 0.25f),
         {{0.9f, 0.5f}},
         {{0.5f, 0.5f}, {0.1f, 0.5f}}},
        {"radial 90 from the bottom left, clockwise, half",
         filled(FillMethod::Radial90, 0, 0.5f),
         {{0.2f, 0.8f}},
         {{0.8f, 0.2f}}},
        {"radial 180 from the bottom, clockwise, half",
         filled(FillMethod::Radial180, 0, 0.5f),
         {{0.2f, 0.3f}},
         {{0.8f, 0.3f}}},
        {"fill amount 0 draws nothing", filled(FillMethod::Horizontal, 0, 0.f), {}, {{0.5f, 0.5f}}},
        {"a large radius makes a circle",
         [](Image& im) { im.gameObject()->AddComponent<UniformModifier>()->radius = 1000.f; },
         {{0.5f, 0.5f}, {0.5f, 0.97f}},
         {{0.04f, 0.04f}, {0.96f, 0.96f}}},
        {"per-corner radii round only the top left",
         [](Image& im) {
             im.gameObject()->AddComponent<FreeModifier>()->radius = Vector4(40.f, 0.f, 0.f, 0.f);
         },
         {{0.97f, 0.97f}, {0.03f, 0.03f}, {0.97f, 0.03f}},
         {{0.03f, 0.97f}}},
        {"the cross icon covers its centre, not its edges",
         [](Image& im) { im.sprite.name = "icon/x"; },
         {{0.5f, 0.5f}, {0.25f, 0.25f}},
         {{0.5f, 0.95f}, {0.05f, 0.5f}}},
        {"an unknown sprite is a plain rectangle",
         [](Image& im) { im.sprite.name = "no such sprite"; },
         {{0.5f, 0.95f}, {0.05f, 0.5f}},
         {}},
    };
    const Rgb white{255, 255, 255}, black{0, 0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World world;
        GameObject* canvas = addCanvasOver(Color::black());
        auto* im = addElement<Image>(canvas, "Image", 100.f, 200.f, 160.f, 160.f);
        im->color = Color::white();
        c.setup(*im);
        w->run(1);
        auto px = [&](Vector2 f) {
            return w->at(100 + static_cast<int>(f.x * 160.f), 200 + static_cast<int>(f.y * 160.f));
        };
        for (Vector2 p : c.covered)
            EXPECT_TRUE(desktop_test::near(px(p), white, 8)) << "at " << p.x << ", " << p.y;
        for (Vector2 p : c.uncovered)
            EXPECT_TRUE(desktop_test::near(px(p), black, 8)) << "at " << p.x << ", " << p.y;
    }
}

// Drop shadows draw the element again underneath, offset; a canvas group fades everything below it.
TEST(FrameRenderer, ShadowsAndGroupAlpha) {
    BRAVADA_NEED_WINDOW(w);
    Environment env;
    World world;
    GameObject* canvas = addCanvasOver(Color(0.5f, 0.5f, 0.5f));
    auto* box = addElement<Image>(canvas, "Box", 50.f, 300.f, 100.f, 100.f);
    box->color = Color::white();
    auto* shadow = box->gameObject()->AddComponent<Shadow>();
    shadow->effectColor = Color(0.f, 0.f, 0.f, 1.f);
    shadow->effectDistance = Vector2(20.f, -20.f);
    GameObject* group = CreateGameObject("Group", canvas->transform());
    auto* groupRect = group->AddComponent<RectTransform>();
    groupRect->anchorMin = Vector2(0.f);
    groupRect->anchorMax = Vector2(1.f);
    groupRect->sizeDelta = Vector2(0.f);
    group->AddComponent<CanvasGroup>()->alpha = 0.5f;
    auto* faded = addElement<Image>(group, "Faded", 220.f, 300.f, 100.f, 100.f);
    faded->color = Color::white();
    w->run(1);
    EXPECT_TRUE(desktop_test::near(w->at(100, 350), {255, 255, 255}, 4));  // the box
    EXPECT_TRUE(desktop_test::near(w->at(160, 290), {0, 0, 0}, 4));        // its shadow, below right
    EXPECT_TRUE(desktop_test::near(w->at(40, 350), {128, 128, 128}, 4));   // nothing left of it
    EXPECT_TRUE(desktop_test::near(w->at(270, 350), {191, 191, 191}, 6));  // half white over grey
}

namespace {
std::shared_ptr<AnimatorController> runController() {
    auto c = std::make_shared<AnimatorController>();
    c->name = "Stickman";
    AnimatorParameter speed;
    speed.name = "speed";
    speed.nameHash = Animator::StringToHash("speed");
    speed.type = AnimatorParameterType::Float;
    speed.defaultFloat = 1.f;
    c->parameters.push_back(speed);
    AnimatorControllerLayer layer;
    layer.name = "Base";
    AnimatorState run;
    run.name = "Run 0";
    run.nameHash = Animator::StringToHash(run.name);
    run.length = 0.6f;
    run.loop = true;
    layer.states.push_back(run);
    c->layers.push_back(layer);
    return c;
}
}  // namespace

// Figures are posed stick figures that move with their animation; world text and particles show.
TEST(FrameRenderer, FiguresWorldTextAndParticles) {
    BRAVADA_NEED_WINDOW(w);
    Environment env;
    World world;
    Camera* cam = addCamera({0.f, 1.f, -5.f}, {0.f, 0.f, 0.f}, Color::black());
    addSun({40.f, 20.f, 0.f}, 0.8f);

    GameObject* fig = CreateGameObject("Stickman");
    fig->transform()->setPosition({-0.8f, 0.f, 0.f});
    fig->transform()->setEulerAngles({0.f, 90.f, 0.f});  // side on, so the legs swing across the view
    auto* body = fig->AddComponent<SkinnedMeshRenderer>();
    body->primitive = PrimitiveType::Capsule;
    body->setSharedMaterial(material({1.f, 0.f, 1.f}, ShaderKind::Unlit));
    fig->AddComponent<Animator>()->controller = runController();

    GameObject* label = CreateGameObject("Gate label");
    label->transform()->setPosition({1.2f, 1.6f, 0.f});
    auto* tm = label->AddComponent<TextMesh>();
    tm->text = "x2";
    tm->fontSize = 40;
    tm->characterSize = 0.1f;
    tm->color = Color(0.f, 1.f, 1.f);

    GameObject* fx = CreateGameObject("Burst");
    fx->transform()->setPosition({1.2f, 0.3f, 0.f});
    auto* ps = fx->AddComponent<ParticleSystem>();
    ps->playOnAwake = false;
    ps->looping = false;
    ps->startSpeed = 0.f;
    ps->startLifetime = 10.f;
    ps->startSize = 0.25f;
    ps->startColor = Color(1.f, 0.5f, 0.f);
    ps->shape = ParticleSystemShapeType::Sphere;
    ps->radius = 0.3f;
    ps->rateOverTime = 0.f;
    ps->Emit(40);

    w->run(2);
    const Rgb magenta{255, 0, 255}, cyan{0, 255, 255}, orange{255, 128, 0};
    const Vector3 f = cam->WorldToScreenPoint({-0.8f, 0.f, 0.f});
    const int fx0 = static_cast<int>(f.x) - 70, fx1 = static_cast<int>(f.x) + 70;
    const int fy0 = static_cast<int>(f.y) - 140, fy1 = static_cast<int>(f.y) + 140;
    const int figure = w->count(fx0, fy0, fx1, fy1, magenta, 10);
    EXPECT_GT(figure, 400);
    EXPECT_EQ(w->count(0, 0, w->width, w->height, magenta, 10), figure) << "figure pixels outside its place";
    // A stick figure filling the capsule's bounds (feet at its bottom), not the capsule itself: far
    // fewer pixels than the capsule's outline, and a head where a head goes.
    const Vector3 lo = cam->WorldToScreenPoint({-0.8f, -1.f, 0.f}),
                  hi = cam->WorldToScreenPoint({-0.8f, 1.f, 0.f});
    const float pxPerUnit = (hi.y - lo.y) / 2.f;
    EXPECT_LT(static_cast<float>(figure), 0.3f * pxPerUnit * pxPerUnit * 2.f);
    const Vector3 head = cam->WorldToScreenPoint({-0.8f, -1.f + 2.f * 0.89f, 0.f});
    const int hx = static_cast<int>(head.x), hy = static_cast<int>(head.y);
    EXPECT_GT(w->count(hx - 30, hy - 12, hx + 30, hy + 12, magenta, 10), 200);
    std::vector<std::uint8_t> before = w->pixels;
    w->run(9);  // 0.15 s into a 0.6 s cycle: the legs have moved
    int changed = 0;
    for (int y = fy0; y < fy1; ++y)
        for (int x = fx0; x < fx1; ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(w->width) +
                                   static_cast<std::size_t>(x)) *
                                  4;
            if (i < before.size() && before[i] != w->pixels[i]) ++changed;
        }
    EXPECT_GT(changed, 100);

    const Vector3 t = cam->WorldToScreenPoint({1.2f, 1.6f, 0.f});
    EXPECT_GT(w->count(static_cast<int>(t.x) - 60, static_cast<int>(t.y) - 40, static_cast<int>(t.x) + 60,
                       static_cast<int>(t.y) + 40, cyan, 40),
              60);
    const Vector3 p = cam->WorldToScreenPoint({1.2f, 0.3f, 0.f});
    EXPECT_GT(w->count(static_cast<int>(p.x) - 60, static_cast<int>(p.y) - 60, static_cast<int>(p.x) + 60,
                       static_cast<int>(p.y) + 60, orange, 40),
              200);
    EXPECT_EQ(w->count(0, 0, w->width, static_cast<int>(p.y) - 80, orange, 40), 0)
        << "particles below their place";
}

// A shadow map darkens the ground behind a box when the light and the quality settings ask for it.
TEST(FrameRenderer, HardShadowsWhenAskedFor) {
    BRAVADA_NEED_WINDOW(w);
    Environment env;
    World world;
    Camera* cam = addCamera({0.f, 6.f, -6.f}, {45.f, 0.f, 0.f}, Color::black());
    addShadowingSun({60.f, 90.f, 0.f}, 1.f, 1.f);  // down and towards +x
    addShape("Ground", PrimitiveType::Plane, {0.f, 0.f, 0.f}, {1.f, 1.f, 1.f}, {0.8f, 0.8f, 0.8f});
    addShape("Box", PrimitiveType::Cube, {0.f, 1.f, 0.f}, {1.f, 2.f, 1.f}, {0.8f, 0.2f, 0.2f});
    // On the box's far side from the light: in its shadow; further along the box's side: in the open.
    const Vector3 shaded(1.3f, 0.f, 0.f), open(1.3f, 0.f, 2.5f);
    QualitySettings::shadows = ShadowQuality::Disable;
    w->run(1);
    Rgb noShadow = screenAt(*w, *cam, shaded);
    EXPECT_TRUE(desktop_test::near(noShadow, screenAt(*w, *cam, open), 6));
    QualitySettings::shadows = ShadowQuality::All;
    w->run(1);
    EXPECT_TRUE(w->renderer.sceneStats().shadows);
    Rgb inShadow = screenAt(*w, *cam, shaded);
    EXPECT_LT(inShadow.r + 60, noShadow.r);
    EXPECT_TRUE(desktop_test::near(screenAt(*w, *cam, open), noShadow, 6));
}

// The shadow map covers the view up to the shadow distance: a box beyond it is no caster, the
// near one still throws its shadow, and a figure seen large casts as well.
TEST(FrameRenderer, OnlyCastersWithinTheShadowDistanceGoIntoTheShadowMap) {
    BRAVADA_NEED_WINDOW(w);
    Environment env;
    World world;
    Camera* cam = addCamera({0.f, 4.f, -5.f}, {30.f, 0.f, 0.f}, Color::black());
    cam->farClipPlane = 200.f;
    addShadowingSun({60.f, 90.f, 0.f}, 1.f, 1.f);  // down and towards +x
    QualitySettings::shadows = ShadowQuality::All;
    QualitySettings::shadowDistance = 20.f;
    addShape("Ground", PrimitiveType::Plane, {0.f, 0.f, 50.f}, {2.f, 1.f, 12.f}, {0.8f, 0.8f, 0.8f});
    addShape("Near", PrimitiveType::Cube, {-1.f, 1.f, 2.f}, {1.f, 2.f, 1.f}, {0.8f, 0.2f, 0.2f});
    addShape("Far", PrimitiveType::Cube, {0.f, 1.f, 120.f}, {4.f, 2.f, 4.f}, {0.8f, 0.2f, 0.2f});
    GameObject* fig = CreateGameObject("Stickman");
    fig->transform()->setPosition({1.2f, 1.f, 0.f});
    auto* body = fig->AddComponent<SkinnedMeshRenderer>();
    body->primitive = PrimitiveType::Capsule;
    body->setSharedMaterial(material({0.2f, 0.2f, 1.f}));
    w->run(1);
    const bravada::desktop::SceneStats& stats = w->renderer.sceneStats();
    EXPECT_EQ(stats.culled, 0) << "both boxes are in view";
    EXPECT_EQ(stats.impostors, 0) << "the figure is seen large";
    EXPECT_EQ(stats.shadowCasters, 1) << "the far box is beyond the shadow distance";
    const Rgb open = screenAt(*w, *cam, {-0.3f, 0.f, 4.5f});
    EXPECT_LT(screenAt(*w, *cam, {-0.2f, 0.f, 2.f}).r + 60, open.r) << "the near box's shadow";
    EXPECT_LT(screenAt(*w, *cam, {1.9f, 0.f, 0.f}).r + 60, open.r) << "the figure's shadow";
}

// The track as a level lays it (a long box with thin edges) under the game's sun: where nothing
// stands between it and the light, its faces are evenly lit, without specks or stripes of their
// own shadow.
TEST(FrameRenderer, SurfacesInTheOpenDoNotShadowThemselves) {
    BRAVADA_NEED_WINDOW(w);
    Environment env;
    World world;
    Camera* cam = addCamera({0.f, 9.f, -11.f}, {32.f, 0.f, 0.f}, Color::black());
    addShadowingSun({50.f, -30.f, 0.f}, 1.f, 0.75f);
    QualitySettings::shadows = ShadowQuality::All;
    QualitySettings::shadowResolution = ShadowResolution::High;
    QualitySettings::shadowDistance = 40.f;
    addShape("Track", PrimitiveType::Cube, {0.f, -0.5f, 200.f}, {10.f, 1.f, 400.f}, {0.9f, 0.9f, 0.9f});
    for (float x : {-5.15f, 5.15f})
        addShape("Edge", PrimitiveType::Cube, {x, 0.1f, 200.f}, {0.3f, 0.2f, 400.f}, {0.9f, 0.2f, 0.2f});
    w->run(1);
    ASSERT_TRUE(w->renderer.sceneStats().shadows);
    // Samples over the track's top, clear of the edges' shadows, from near to the shadow distance.
    int brightest = 0, darkest = 255, samples = 0;
    for (float z = 0.5f; z < 36.f; z += 0.25f)
        for (float x = -4.f; x <= 3.5f; x += 0.25f) {
            const Vector3 s = cam->WorldToScreenPoint({x, 0.f, z});
            if (s.x < 8.f || s.y < 8.f || s.x >= static_cast<float>(w->width - 8) ||
                s.y >= static_cast<float>(w->height - 8))
                continue;
            const Rgb c = w->at(static_cast<int>(s.x), static_cast<int>(s.y));
            brightest = std::max(brightest, c.r);
            darkest = std::min(darkest, c.r);
            ++samples;
        }
    EXPECT_GT(samples, 500);
    EXPECT_LT(brightest - darkest, 12) << "the track's top is speckled by its own shadow";
}

// Figures seen small are flat impostors; they still look like figures and cast shadows.
TEST(FrameRenderer, SmallFiguresAreImpostorsThatCastShadows) {
    BRAVADA_NEED_WINDOW(w);
    Environment env;
    World world;
    Camera* cam = addCamera({0.f, 3.f, -6.f}, {20.f, 0.f, 0.f}, Color::black());
    addShadowingSun({60.f, 90.f, 0.f}, 0.8f, 1.f);  // down and towards +x
    addShape("Ground", PrimitiveType::Plane, {0.f, 0.f, 2.f}, {1.f, 1.f, 1.f}, {0.9f, 0.9f, 0.9f});
    GameObject* fig = CreateGameObject("Stickman");
    fig->transform()->setPosition({0.f, 1.f, 2.f});  // the capsule's bottom, the feet, on the ground
    auto* body = fig->AddComponent<SkinnedMeshRenderer>();
    body->primitive = PrimitiveType::Capsule;
    body->setSharedMaterial(material({1.f, 0.f, 1.f}));

    auto magenta = [&](int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const Rgb c = w->at(x, y);
                n += c.r > 100 && c.b > 100 && c.g < 40 && std::abs(c.r - c.b) < 30;
            }
        return n;
    };
    QualitySettings::shadows = ShadowQuality::Disable;
    w->run(1);
    EXPECT_EQ(w->renderer.sceneStats().figures, 1);
    EXPECT_EQ(w->renderer.sceneStats().impostors, 10);
    const Vector3 feet = cam->WorldToScreenPoint({0.f, 0.f, 2.f}),
                  top = cam->WorldToScreenPoint({0.f, 2.f, 2.f});
    const int fx = static_cast<int>(feet.x), y0 = static_cast<int>(feet.y), y1 = static_cast<int>(top.y);
    const int all = magenta(0, 0, w->width, w->height);
    EXPECT_GT(all, 300);
    EXPECT_EQ(magenta(fx - 50, y0 - 6, fx + 50, y1 + 6), all) << "figure pixels outside the figure's place";
    // The head: wider than the neck below it.
    const Vector3 head = cam->WorldToScreenPoint({0.f, 1.78f, 2.f}),
                  neck = cam->WorldToScreenPoint({0.f, 1.6f, 2.f});
    EXPECT_GT(magenta(fx - 30, static_cast<int>(head.y), fx + 30, static_cast<int>(head.y) + 1),
              magenta(fx - 30, static_cast<int>(neck.y), fx + 30, static_cast<int>(neck.y) + 1));
    const Rgb litGround = screenAt(*w, *cam, {0.8f, 0.f, 2.f});

    QualitySettings::shadows = ShadowQuality::All;
    w->run(1);
    EXPECT_TRUE(w->renderer.sceneStats().shadows);
    // The torso's shadow falls beside the figure, away from the light; the other side stays lit.
    EXPECT_LT(screenAt(*w, *cam, {0.75f, 0.f, 2.f}).r + 40, litGround.r);
    EXPECT_TRUE(desktop_test::near(screenAt(*w, *cam, {-0.8f, 0.f, 2.f}), litGround, 6));
}

// A raw image shows its texture the right way up (rows from the bottom), cut by its uv rectangle.
TEST(FrameRenderer, RawImagesShowTheirTexture) {
    BRAVADA_NEED_WINDOW(w);
    Environment env;
    World world;
    GameObject* canvas = addCanvasOver(Color::black());
    auto tex = std::make_shared<Texture2D>(2, 2);
    tex->filterMode = FilterMode::Point;
    tex->SetPixel(0, 0, Color(1.f, 0.f, 0.f));  // bottom left
    tex->SetPixel(1, 0, Color(0.f, 1.f, 0.f));  // bottom right
    tex->SetPixel(0, 1, Color(0.f, 0.f, 1.f));  // top left
    tex->SetPixel(1, 1, Color::white());
    tex->Apply();
    auto* whole = addElement<RawImage>(canvas, "Whole", 20.f, 300.f, 160.f, 160.f);
    whole->texture = tex;
    auto* half = addElement<RawImage>(canvas, "Right column", 200.f, 300.f, 140.f, 160.f);
    half->texture = tex;
    half->uvRect = Vector4(0.5f, 0.f, 0.5f, 1.f);
    w->run(1);
    EXPECT_TRUE(desktop_test::near(w->at(60, 340), {255, 0, 0}, 4));
    EXPECT_TRUE(desktop_test::near(w->at(140, 340), {0, 255, 0}, 4));
    EXPECT_TRUE(desktop_test::near(w->at(60, 420), {0, 0, 255}, 4));
    EXPECT_TRUE(desktop_test::near(w->at(140, 420), {255, 255, 255}, 4));
    EXPECT_TRUE(desktop_test::near(w->at(230, 340), {0, 255, 0}, 4));
    EXPECT_TRUE(desktop_test::near(w->at(230, 420), {255, 255, 255}, 4));
    // A changed texture shows once it is applied.
    tex->SetPixel(0, 0, Color(1.f, 1.f, 0.f));
    tex->Apply();
    w->run(1);
    EXPECT_TRUE(desktop_test::near(w->at(60, 340), {255, 255, 0}, 4));
}

// A world-space canvas is part of the scene: what stands in front of it hides it.
TEST(FrameRenderer, WorldSpaceCanvasesSitInTheScene) {
    BRAVADA_NEED_WINDOW(w);
    Environment env;
    World world;
    Camera* cam = addCamera({0.f, 1.f, -5.f}, {0.f, 0.f, 0.f}, Color::black());
    addSun({30.f, 0.f, 0.f}, 0.6f);
    // Made inactive, so that the canvas is a world-space one from the moment it goes live.
    GameObject* board = CreateGameObject("Board");
    board->SetActive(false);
    auto* rect = board->AddComponent<RectTransform>();
    board->AddComponent<Canvas>()->renderMode = RenderMode::WorldSpace;
    board->transform()->setPosition({0.f, 1.f, 0.f});
    board->transform()->setLocalScale(Vector3(0.01f));
    rect->sizeDelta = Vector2(100.f, 100.f);
    GameObject* face = CreateGameObject("Face", board->transform());
    auto* fr = face->AddComponent<RectTransform>();
    fr->anchorMin = Vector2(0.f);
    fr->anchorMax = Vector2(1.f);
    fr->sizeDelta = Vector2(0.f);
    face->AddComponent<Image>()->color = Color(1.f, 1.f, 0.f);
    board->SetActive(true);
    addShape("In front", PrimitiveType::Cube, {0.3f, 1.f, -1.f}, Vector3(0.3f), {0.9f, 0.1f, 0.1f});
    addShape("Behind", PrimitiveType::Cube, {-0.3f, 1.f, 1.f}, Vector3(0.3f), {0.1f, 0.1f, 0.9f});
    w->run(1);
    const Rgb yellow{255, 255, 0};
    EXPECT_TRUE(desktop_test::near(screenAt(*w, *cam, {0.f, 1.3f, 0.f}), yellow, 4));
    EXPECT_TRUE(reddish(screenAt(*w, *cam, {0.3f, 1.f, -1.15f})));
    EXPECT_TRUE(desktop_test::near(screenAt(*w, *cam, {-0.3f, 1.f, 0.f}), yellow, 4));
    // Beyond the board's edge: nothing.
    EXPECT_TRUE(desktop_test::near(screenAt(*w, *cam, {0.7f, 1.f, 0.f}), {0, 0, 0}, 4));
}

// The engine's screen capture writes the next drawn frame, as a PNG the size of the screen.
TEST(FrameRenderer, EngineScreenCaptureWritesTheNextDrawnFrame) {
    BRAVADA_NEED_WINDOW(w);
    Environment env;
    World world;
    addCamera({0.f, 0.f, -10.f}, {0.f, 0.f, 0.f}, Color(0.f, 0.5f, 0.f));
    const std::string dir = "/tmp/bravada-capture-" + std::to_string(::getpid());
    const std::string file = dir + "/SA/Screenshots/shot.png";
    bravada::desktop::FrameCapture capture;
    capture.install();
    Device::CaptureScreenshot(file);
    EXPECT_TRUE(capture.pending());
    EXPECT_FALSE(std::filesystem::exists(file));  // not before a frame is drawn
    w->run(1);
    ASSERT_TRUE(capture.writePending(w->renderer, w->width, w->height));
    int pw = 0, ph = 0;
    std::vector<std::uint8_t> png;
    ASSERT_TRUE(desktop_test::loadPng(file, pw, ph, png));
    EXPECT_EQ(pw, w->width);
    EXPECT_EQ(ph, w->height);
    const std::size_t mid =
        (static_cast<std::size_t>(ph / 2) * static_cast<std::size_t>(pw) + static_cast<std::size_t>(pw / 2)) *
        4;
    EXPECT_TRUE(desktop_test::near({png[mid], png[mid + 1], png[mid + 2]}, {0, 128, 0}, 2));
    Device::CaptureScreenshot("/proc/nowhere/shot.png");
    w->run(1);
    EXPECT_FALSE(capture.writePending(w->renderer, w->width, w->height));
    std::filesystem::remove_all(dir);
}

// What a figure wears on its head (things under its child "Head") goes where the posed head goes.
TEST(FrameRenderer, HatsFollowTheFiguresHead) {
    BRAVADA_NEED_WINDOW(w);
    Environment env;
    World world;
    addCamera({7.f, 1.f, -0.8f}, {0.f, -90.f, 0.f}, Color::black());  // from the side, looking along -x
    GameObject* fig = CreateGameObject("Stickman");
    fig->transform()->setPosition({0.f, 1.f, 0.f});
    auto* body = fig->AddComponent<SkinnedMeshRenderer>();
    body->primitive = PrimitiveType::Capsule;
    body->setSharedMaterial(material({0.2f, 0.2f, 1.f}, ShaderKind::Unlit));
    auto controller = std::make_shared<AnimatorController>();
    controller->name = "Stickman";
    AnimatorControllerLayer layer;
    for (const char* n : {"Idle", "Die"}) {
        AnimatorState st;
        st.name = n;
        st.nameHash = Animator::StringToHash(n);
        st.loop = std::string(n) == "Idle";
        st.pose = st.loop ? FigureAction::Idle : FigureAction::Die;
        layer.states.push_back(st);
    }
    controller->layers.push_back(layer);
    auto* anim = fig->AddComponent<Animator>();
    anim->controller = controller;
    GameObject* head = CreateGameObject("Head", fig->transform());
    GameObject* hat = CreateGameObject("Hat", head->transform());
    hat->transform()->setLocalPosition({0.f, 1.f, 0.f});
    hat->transform()->setLocalScale(Vector3(0.3f));
    auto* hr = hat->AddComponent<MeshRenderer>();
    hr->primitive = PrimitiveType::Cube;
    hr->setSharedMaterial(material({0.f, 1.f, 0.f}, ShaderKind::Unlit));

    auto hatHeight = [&] {  // mean screen row of the hat's pixels, and how many there are
        double sum = 0;
        int n = 0;
        for (int y = 0; y < w->height; ++y)
            for (int x = 0; x < w->width; ++x)
                if (desktop_test::near(w->at(x, y), {0, 255, 0}, 10)) {
                    sum += y;
                    ++n;
                }
        return std::make_pair(n ? sum / n : -1.0, n);
    };
    w->run(1);
    const auto standing = hatHeight();
    ASSERT_GT(standing.second, 100);
    anim->Play("Die", 0, 1.f);
    w->run(1);
    const auto lying = hatHeight();
    ASSERT_GT(lying.second, 100);
    // Lying on its back, the head is near the ground: over a unit of world lower on the screen.
    EXPECT_LT(lying.first, standing.first - 50.0);
}

// Flat faces take their light per vertex and round shapes per pixel: either way a surface gets the
// colour its direction and the shadow give it, colour * (ambient + sun * cos * (1 - strength in shadow)).
TEST(FrameRenderer, FlatAndRoundShapesTakeTheirLightAlike) {
    BRAVADA_NEED_WINDOW(w);
    struct Case {
        const char* name;
        bool trilight;
    };
    for (const Case& k : {Case{"flat ambient", false}, Case{"three-colour ambient", true}}) {
        SCOPED_TRACE(k.name);
        Environment env;
        World world;
        const Color sky(0.30f, 0.35f, 0.45f), equator(0.2f, 0.25f, 0.2f), ground(0.1f, 0.1f, 0.05f);
        if (k.trilight) {
            RenderSettings::ambientMode = AmbientMode::Trilight;
            RenderSettings::ambientSkyColor = sky;
            RenderSettings::ambientEquatorColor = equator;
            RenderSettings::ambientGroundColor = ground;
        }
        const Color flatAmbient = RenderSettings::ambientLight;
        Camera* cam = addCamera({0.f, 5.f, -5.f}, {40.f, 0.f, 0.f}, Color::black());
        GameObject* sun = CreateGameObject("Sun");
        sun->transform()->setEulerAngles({50.f, -30.f, 0.f});
        auto* light = sun->AddComponent<Light>();
        light->type = LightType::Directional;
        light->intensity = 0.7f;
        light->shadows = LightShadows::Hard;
        light->shadowStrength = 0.75f;
        QualitySettings::shadows = ShadowQuality::All;
        const Vector3 toSun = -glm::normalize(sun->transform()->forward());
        const Color base(0.5f, 0.4f, 0.3f);
        addShape("Ground", PrimitiveType::Plane, {0.f, 0.f, 2.f}, {2.f, 1.f, 2.f}, base);
        addShape("Box", PrimitiveType::Cube, {-1.5f, 0.5f, 0.f}, {1.f, 1.f, 1.f}, base);
        addShape("Ball", PrimitiveType::Sphere, {1.5f, 0.5f, -1.f}, {1.f, 1.f, 1.f}, base);
        // A floating block whose shadow falls on open ground, along the light from its centre.
        const Vector3 block(0.5f, 1.5f, 3.f);
        addShape("Block", PrimitiveType::Cube, block, {0.6f, 0.2f, 0.6f}, base);
        const Vector3 shadowSpot = block + toSun * (-block.y / toSun.y);

        w->run(1);
        ASSERT_TRUE(w->renderer.sceneStats().shadows);
        auto expected = [&](const Vector3& n, float sunShare) {
            auto rgb = [](const Color& c) { return Vector3(c.r, c.g, c.b); };
            const Vector3 a = !k.trilight ? rgb(flatAmbient)
                              : n.y > 0.f ? glm::mix(rgb(equator), rgb(sky), n.y)
                                          : glm::mix(rgb(equator), rgb(ground), -n.y);
            const float sunLight = light->intensity * std::max(0.f, glm::dot(n, toSun)) * sunShare;
            const Vector3 c = rgb(base) * (a + Vector3(sunLight));
            auto byte = [](float f) {
                return static_cast<int>(std::lround(std::clamp(f, 0.f, 1.f) * 255.f));
            };
            return Rgb{byte(c.x), byte(c.y), byte(c.z)};
        };
        const Vector3 up(0.f, 1.f, 0.f), front(0.f, 0.f, -1.f);
        const struct {
            const char* where;
            Vector3 point, normal;
            float sunShare;
        } spots[] = {
            {"the box's top", {-1.5f, 1.f, 0.f}, up, 1.f},
            {"the box's front", {-1.5f, 0.5f, -0.5f}, front, 1.f},
            {"the ball's top", {1.5f, 1.f, -1.f}, up, 1.f},
            {"the ball's front", {1.5f, 0.5f, -1.5f}, front, 1.f},
            {"open ground", {-1.f, 0.f, 3.5f}, up, 1.f},
            {"ground in the block's shadow", shadowSpot, up, 1.f - light->shadowStrength},
        };
        for (const auto& s : spots) {
            const Rgb got = screenAt(*w, *cam, s.point), want = expected(s.normal, s.sunShare);
            EXPECT_TRUE(desktop_test::near(got, want, 4))
                << s.where << ": " << got.r << " " << got.g << " " << got.b << " against " << want.r << " "
                << want.g << " " << want.b;
        }
    }
}
