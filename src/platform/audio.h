#pragma once
// Short sound effects by name and a master mute. An effect names a file of the content's Sounds
// folder without its extension ("coin" plays Sounds/coin.wav). The window front end plays them
// through its mixer; headless runs, tests and machines without an audio device stay silent.
//
// audio.h: what a script may ask
//   audio::Play(effect)     one effect at once ("coin": Sounds/coin.wav); nothing while muted
//   audio::SetMuted(on), audio::muted()
#include <string_view>

namespace platform {

namespace audio {
// Plays `effect` once, at once; nothing while muted. An unknown name is the backend's to report.
void Play(std::string_view effect);
void SetMuted(bool muted);
bool muted();
}  // namespace audio

}  // namespace platform
