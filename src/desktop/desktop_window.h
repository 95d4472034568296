#pragma once
// The SDL2 window with its OpenGL 3.3 core context: a portrait phone-shaped window, scaled down to
// fit a smaller desktop, resizable; its events go to the engine's input feed through InputMapper.
#include <cstdint>
#include <string>

#include "desktop/input_mapper.h"

struct SDL_Window;

namespace bravada::desktop {

struct WindowConfig {
    int width = 720, height = 1280;  // logical pixels asked for
    bool fitToDesktop = true;        // scale down, keeping the shape, when the desktop is smaller
    bool resizable = true;
    std::string title = "BRAVADA";
};

class DesktopWindow {
  public:
    DesktopWindow() = default;
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;
    ~DesktopWindow();

    // Opens the window and makes its context current. False with the reason when it cannot.
    bool open(const WindowConfig& config, std::string* error);
    void close();

    // Feeds this frame's window events to the engine's input; false once the window was closed.
    bool pollEvents();
    bool closed() const { return closed_; }

    // The size the game draws at and reads as its screen size.
    void drawableSize(int& width, int& height) const;
    void windowSize(int& width, int& height) const;
    // 0 off, otherwise swap every frame (the pacer does the rest).
    void setVSync(int count);
    int refreshRate() const;
    void swap();
    InputMapper& input() { return input_; }

    // The window size that fits `want` into `available` (both in logical pixels), keeping its shape
    // and each side at least kSmallestSide.
    static constexpr int kSmallestSide = 64;
    static void fitSize(int wantW, int wantH, int availableW, int availableH, int& outW, int& outH);

  private:
    void syncSize();
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    InputMapper input_;
    bool closed_ = false;
    bool sdlStarted_ = false;
    int vsync_ = -1;
};

}  // namespace bravada::desktop
