#pragma once
// The page's sound through Web Audio: the content's Sounds/*.wav handed to the page's script at
// start-up, decoded and played by name once the first tap has let the browser start audio.
#include <memory>
#include <string>

#include "engine/setup.h"
#include "platform/audio.h"

namespace bravada::web {

class WebAudio final : public platform::AudioBackend {
  public:
    // Hands every WAV of `soundsDir` to the page; null (after one log line) when there are none.
    static std::unique_ptr<WebAudio> open(const std::string& soundsDir);
    void Play(std::string_view effect) override;
    void SetMuted(bool muted) override;
    int effectCount() const { return effects_; }

  private:
    explicit WebAudio(int effects) : effects_(effects) {}
    int effects_ = 0;
};

}  // namespace bravada::web
