#pragma once
// The input source's writing side: what the window, the autoplay player or a test feeds. Fed events
// queue until the frame samples them (World::frame, first thing), so a script sees a press in the
// frame after it was fed, the same way whoever feeds it.
#include <string_view>

#include "platform/math.h"

namespace platform::input_feed {

void touchDown(int id, Vector2 position);
void touchMove(int id, Vector2 position);
void touchUp(int id, Vector2 position);
// The primary pointer: mouse button 0 (also reported as touch 0 while pressed).
void pointerDown(Vector2 position);
void pointerMove(Vector2 position);
void pointerUp(Vector2 position);
void keyDown(std::string_view key);

// The frame's sample of what was fed since the last one (World::frame only). While `blocked` (a
// full-screen advert is up) what was fed is dropped and fingers still down are cancelled.
void sampleFrame(bool blocked = false);
// Forgets every press and queued event, keeping the multi-touch setting (a new world starts clean).
void reset();

}  // namespace platform::input_feed
