#pragma once
// Short sound effects by name and a master mute. An effect names a file of the content's Sounds
// folder without its extension ("coin" plays Sounds/coin.wav). The window front end plays them
// through its mixer; headless runs, tests and machines without an audio device stay silent.
#include <memory>
#include <string_view>

namespace platform {

// What a front end (or a test) installs to hear the effects.
class AudioBackend {
  public:
    virtual ~AudioBackend() = default;
    virtual void Play(std::string_view effect) = 0;
    // Muting also silences whatever is still sounding.
    virtual void SetMuted(bool muted) = 0;
};

namespace audio {
// Plays `effect` once, at once; nothing while muted. An unknown name is the backend's to report.
void Play(std::string_view effect);
void SetMuted(bool muted);
bool muted();
// Null goes back to silence.
void setBackend(std::unique_ptr<AudioBackend> backend);
}  // namespace audio

}  // namespace platform
