// The master mute and the installed audio backend; silence until a front end installs one.
#include "platform/audio.h"

#include "engine/setup.h"

namespace platform {
namespace {
struct AudioState {
    std::unique_ptr<AudioBackend> backend;
    bool muted = false;
};
AudioState& state() {
    static AudioState s;
    return s;
}
}  // namespace

namespace audio {
void Play(std::string_view effect) {
    AudioState& s = state();
    if (s.muted || !s.backend) return;
    s.backend->Play(effect);
}

void SetMuted(bool muted) {
    AudioState& s = state();
    s.muted = muted;
    if (s.backend) s.backend->SetMuted(muted);
}

bool muted() {
    return state().muted;
}

void setBackend(std::unique_ptr<AudioBackend> backend) {
    AudioState& s = state();
    s.backend = std::move(backend);
    if (s.backend) s.backend->SetMuted(s.muted);
}
}  // namespace audio

}  // namespace platform
