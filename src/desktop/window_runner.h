#pragma once
// The game in a window: the engine's frame loop paced by the quality settings, drawn by the GL
// renderer, with --screenshot and the engine's screen capture writing PNGs of drawn frames.
#include "headless/app.h"

namespace bravada::desktop {

// Runs until the window is closed (exit status 0) or --frames / --seconds have passed.
int runWindow(const Options& options);

}  // namespace bravada::desktop
