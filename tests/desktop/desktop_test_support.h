#pragma once
// One real window (SDL2 + OpenGL through Mesa under Xvfb) shared by the tests that draw, and helpers
// to read back what was drawn.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "desktop/desktop_window.h"
#include "desktop/frame_renderer.h"
#include "platform/math.h"

namespace desktop_test {

struct Rgb {
    int r, g, b;
};

class DrawingWindow {
  public:
    static constexpr int kWidth = 360, kHeight = 640;

    // The shared window, opened on first use; null (with the reason) when there is no display.
    static DrawingWindow* get(std::string* why);

    bravada::desktop::DesktopWindow window;
    bravada::desktop::FrameRenderer renderer;
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;

    // Runs `frames` engine frames of the current world, drawing each, and reads back the last one.
    void run(int frames);
    Rgb at(int x, int y) const;  // y from the bottom, as the game's screen
    // How many pixels in the rectangle (x, y from the bottom) are close to the colour.
    int count(int x0, int y0, int x1, int y1, Rgb c, int tolerance) const;
};

// Reads a PNG as RGBA rows from the top; false when it cannot be read.
bool loadPng(const std::string& path, int& width, int& height, std::vector<std::uint8_t>& rgba);

inline bool near(Rgb a, Rgb b, int tol) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

}  // namespace desktop_test

// The window is needed: without a display the tests that draw fail and say why.
#define BRAVADA_NEED_WINDOW(w)                                                \
    std::string why_;                                                         \
    desktop_test::DrawingWindow* w = desktop_test::DrawingWindow::get(&why_); \
    ASSERT_NE(w, nullptr) << why_
