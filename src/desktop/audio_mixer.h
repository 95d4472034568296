#pragma once
// The window's sound: every WAV of the content's Sounds folder loaded into SDL_mixer at start-up,
// played by name. Without an audio device (a virtual display, CI) it logs one line and stays silent.
#include <memory>
#include <string>

#include "engine/setup.h"
#include "platform/audio.h"

namespace bravada::desktop {

class AudioMixer final : public platform::AudioBackend {
  public:
    // Opens the device and loads `soundsDir`/*.wav; returns null (after one log line) when there is
    // no device to play on.
    static std::unique_ptr<AudioMixer> open(const std::string& soundsDir);
    ~AudioMixer() override;
    void Play(std::string_view effect) override;
    void SetMuted(bool muted) override;
    int effectCount() const;

    struct Impl;

  private:
    explicit AudioMixer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace bravada::desktop
