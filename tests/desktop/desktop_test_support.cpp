/*
 * Opens one real window and renderer for the whole test process, steps the game in it and answers
 * questions about the pixels drawn. The first call to get opens the window or records why it could
 * not, and later calls give the same result. A test needs a current World before it calls run,
 * which keeps a copy of its last frame for at and count to read.
 */
#include "desktop_test_support.h"

#include <cstdlib>

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wshadow"
#endif
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include "desktop/screenshot.h"
#include "engine/setup.h"
#include "engine/world.h"
#include "platform/render.h"

namespace desktop_test {

// Asks for four channels whatever the file holds, so a 2 by 3 image gives 24 bytes. On failure
// rgba keeps its old contents.
bool loadPng(const std::string& path, int& width, int& height, std::vector<std::uint8_t>& rgba) {
    int n = 0;
    unsigned char* img = stbi_load(path.c_str(), &width, &height, &n, 4);
    if (!img) return false;
    rgba.assign(img, img + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    stbi_image_free(img);
    return true;
}

namespace {
std::unique_ptr<DrawingWindow> shared;
std::string failure;
// Kept apart from shared so that a failed opening is not tried again by each test.
bool tried = false;

// The window goes before the process ends: the GL driver's own exit handlers run before static
// destructors would.
class CloseWindow : public ::testing::Environment {
  public:
    void TearDown() override {
        // Releasing GL objects needs the context, so this comes before the window is destroyed.
        if (shared) shared->renderer.release();
        shared.reset();
    }
};
// Registered during static initialization, before the tests run; GoogleTest owns and deletes the
// object.
[[maybe_unused]] ::testing::Environment* const closeWindow =
    ::testing::AddGlobalTestEnvironment(new CloseWindow);
}  // namespace

DrawingWindow* DrawingWindow::get(std::string* why) {
    if (!tried) {
        tried = true;
        auto w = std::make_unique<DrawingWindow>();
        bravada::desktop::WindowConfig c;
        c.width = kWidth;
        c.height = kHeight;
        c.resizable = false;
        c.title = "bravada desktop tests";
        if (!w->window.open(c, &failure)) {
            failure = "no window (run under xvfb-run): " + failure;
        } else if (!w->renderer.init(&failure)) {
            failure = "renderer: " + failure;
        } else {
            w->window.setVSync(0);
            w->window.drawableSize(w->width, w->height);
            // Handed over only after both steps succeed, so shared stays null on failure.
            shared = std::move(w);
        }
    }
    if (!shared && why) *why = failure;
    return shared.get();
}

void DrawingWindow::run(int frames) {
    platform::screen::setSize(width, height);
    for (int i = 0; i < frames; ++i) {
        window.pollEvents();
        // A fixed step: run(150) is 2.5 seconds of game time however fast the machine draws.
        platform::World::current().frame(1.f / 60.f);
        renderer.draw(width, height);
        if (i + 1 == frames) {
            // Read before the swap, after which the back buffer's contents are undefined.
            renderer.readPixels(width, height, pixels);
            // BRAVADA_TEST_SHOTS=folder keeps each checked frame as a PNG, to look at by eye.
            if (const char* dir = std::getenv("BRAVADA_TEST_SHOTS")) {
                static int n = 0;
                const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
                std::string name = std::string(dir) + "/" + (info ? info->name() : "frame") + "-" +
                                   std::to_string(n++) + ".png";
                bravada::desktop::writePng(name, width, height, pixels, nullptr);
            }
        }
        window.swap();
    }
}

// Outside the frame, or before one is read, the result is far from any real colour and so is not
// counted.
Rgb DrawingWindow::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height || pixels.empty()) return {-1000, -1000, -1000};
    const std::size_t i =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
    return {pixels[i], pixels[i + 1], pixels[i + 2]};
}

// The right and top limits are excluded: 0, 0, 20, 20 covers 400 pixels.
int DrawingWindow::count(int x0, int y0, int x1, int y1, Rgb c, int tol) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (near(at(x, y), c, tol)) ++n;
    return n;
}

}  // namespace desktop_test
