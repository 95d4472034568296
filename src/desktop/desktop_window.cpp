/*
 * Owns the SDL window with its OpenGL context and passes SDL's events on to the input object.
 * open() starts SDL, sizes the window, makes the context current and checks its version; a failure
 * on the way is undone by close(). After that the caller drains events with pollEvents(), which
 * returns false once closing was requested, and shows frames with swap(). Size changes go through
 * syncSize(), so that input positions can be related to the drawable's pixels.
 */
#include "desktop/desktop_window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace bravada::desktop {

DesktopWindow::~DesktopWindow() {
    close();
}

// Shrinks the wanted size to the available one with a single factor, which keeps the aspect, and
// never enlarges it. 2000 by 1000 in 1000 by 800 gives min(1, 0.5, 0.8) = 0.5 and so 1000 by 500,
// provided kSmallestSide is no more than 500.
void DesktopWindow::fitSize(int wantW, int wantH, int availableW, int availableH, int& outW, int& outH) {
    outW = std::max(kSmallestSide, wantW);
    outH = std::max(kSmallestSide, wantH);
    // With no known space to fit into, only the lower bound applies.
    if (availableW <= 0 || availableH <= 0) return;
    double s =
        std::min({1.0, static_cast<double>(availableW) / outW, static_cast<double>(availableH) / outH});
    // Never below the smallest side the command line allows: a shape too slender for the desktop
    // keeps its aspect and stands out of it rather than shrinking to a sliver.
    s = std::max(s, std::min(1.0, static_cast<double>(kSmallestSide) / std::min(outW, outH)));
    outW = std::max(kSmallestSide, static_cast<int>(std::floor(outW * s)));
    outH = std::max(kSmallestSide, static_cast<int>(std::floor(outH * s)));
}

bool DesktopWindow::open(const WindowConfig& c, std::string* error) {
    auto fail = [&](const std::string& what) {
        // The message is read before close(), whose SDL calls could replace it.
        if (error) *error = what + ": " + SDL_GetError();
        close();
        return false;
    };
    // Touches arrive as touches and the mouse as the mouse: no synthetic copies of either.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return fail("cannot start SDL video");
    // Set only after SDL_Init succeeded, so close() gives back just what was started.
    sdlStarted_ = true;
    // SDL reads these attributes when the window and context are created, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

    int w = c.width, h = c.height;
    // A display without a desktop (the offscreen driver) has nothing to fit into.
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool desktop =
        !driver || (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0);
    if (c.fitToDesktop && desktop) {
        SDL_Rect usable{};
        // If the bounds cannot be read, w and h keep the configured size.
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
            // Leave room for the title bar and the desktop's panels.
            fitSize(c.width, c.height, usable.w, usable.h - 48, w, h);
        }
    }
    // With high DPI allowed the drawable can have more pixels than the window has units, which is
    // why syncSize() passes on both sizes.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | (c.resizable ? SDL_WINDOW_RESIZABLE : 0);
    window_ = SDL_CreateWindow(c.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!window_) return fail("cannot open the window");
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) return fail("cannot create an OpenGL 3.3 core context");
    if (SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_)) != 0)
        return fail("cannot use the OpenGL context");
    // epoxy reports major * 10 + minor for the current context, so 3.3 is 33, and the context must
    // be current by now. SDL has no error to report here, hence a message built without fail().
    if (epoxy_gl_version() < 33) {
        if (error)
            *error = "OpenGL 3.3 is needed; this context offers " + std::to_string(epoxy_gl_version() / 10) +
                     "." + std::to_string(epoxy_gl_version() % 10);
        close();
        return false;
    }
    setVSync(1);
    syncSize();
    closed_ = false;
    return true;
}

// The context goes before its window and the window before SDL. Clearing each member lets this run
// after a half-finished open() and again from the destructor.
void DesktopWindow::close() {
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    context_ = nullptr;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (sdlStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    sdlStarted_ = false;
}

void DesktopWindow::syncSize() {
    int ww = 1, wh = 1, dw = 1, dh = 1;
    windowSize(ww, wh);
    drawableSize(dw, dh);
    input_.setWindowSize(ww, wh, dw, dh);
}

void DesktopWindow::drawableSize(int& width, int& height) const {
    width = height = 0;
    if (window_) SDL_GL_GetDrawableSize(window_, &width, &height);
}

void DesktopWindow::windowSize(int& width, int& height) const {
    width = height = 0;
    if (window_) SDL_GetWindowSize(window_, &width, &height);
}

// Any positive count means one swap per refresh. The interval applies to the current context, so
// open() calls this after making it current.
void DesktopWindow::setVSync(int count) {
    const int want = count > 0 ? 1 : 0;
    if (want == vsync_) return;
    vsync_ = want;
    SDL_GL_SetSwapInterval(want);
}

int DesktopWindow::refreshRate() const {
    SDL_DisplayMode mode{};
    int display = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate > 0)
        return mode.refresh_rate;
    // SDL reports a rate of 0 when it is unknown; callers then get 60.
    return 60;
}

void DesktopWindow::swap() {
    if (window_) SDL_GL_SwapWindow(window_);
}

// Empties the whole queue, even past a quit event. closed_ stays set, so later calls keep
// returning false until open() succeeds again.
bool DesktopWindow::pollEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                closed_ = true;
                break;
            // Losing focus releases all held input, because the matching button-up may never reach
            // this window.
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE)
                    closed_ = true;
                else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                         e.window.event == SDL_WINDOWEVENT_RESIZED)
                    syncSize();
                else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                    input_.releaseAll();
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
                    input_.mouseDown(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
                    // A drag that leaves the window still ends in it.
                    if (input_.mouseHeld()) SDL_CaptureMouse(SDL_TRUE);
                }
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
                    // The held state is asked before mouseUp(), which may end it.
                    if (input_.mouseHeld()) SDL_CaptureMouse(SDL_FALSE);
                    input_.mouseUp(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
                }
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which != SDL_TOUCH_MOUSEID)
                    input_.mouseMove(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
                break;
            case SDL_FINGERDOWN:
                // SDL gives finger positions as fractions of the window from 0 to 1, whereas mouse
                // positions come in window units.
                input_.fingerDown(e.tfinger.fingerId, e.tfinger.x, e.tfinger.y);
                break;
            case SDL_FINGERMOTION:
                input_.fingerMove(e.tfinger.fingerId, e.tfinger.x, e.tfinger.y);
                break;
            case SDL_FINGERUP:
                input_.fingerUp(e.tfinger.fingerId, e.tfinger.x, e.tfinger.y);
                break;
            case SDL_KEYDOWN:
                // Auto-repeat is skipped, so holding a key down counts as one press.
                if (!e.key.repeat) input_.key(SDL_GetKeyName(e.key.keysym.sym));
                break;
            default:
                break;
        }
    }
    return !closed_;
}

}  // namespace bravada::desktop
