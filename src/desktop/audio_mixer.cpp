/*
 * Loads the .wav files of a folder into SDL_mixer and plays them by file name without the
 * extension. open() brings up the audio subsystem, then the device, then the chunks, and Impl owns
 * all three until its destructor releases them. Play() and SetMuted() work on that state
 * afterwards.
 */
#include "desktop/audio_mixer.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <filesystem>
#include <utility>
#include <vector>

#include "platform/log.h"

namespace bravada::desktop {

namespace {
// A burst of the same effect (ten recruits in one frame) sounds once.
constexpr Uint32 kRepeatMs = 40;
constexpr int kChannels = 16;
}  // namespace

struct AudioMixer::Impl {
    struct Effect {
        std::string name;
        Mix_Chunk* chunk = nullptr;
        Uint32 lastStart = 0;
        bool started = false;
    };
    std::vector<Effect> effects;
    std::vector<std::string> reportedUnknown;
    // Teardown runs opposite to open(): playback stops first, then the chunks are freed while the
    // mixer is still open, and the subsystem goes last.
    ~Impl() {
        Mix_HaltChannel(-1);
        for (auto& e : effects) Mix_FreeChunk(e.chunk);
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
};

std::unique_ptr<AudioMixer> AudioMixer::open(const std::string& soundsDir) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        platform::log::info(std::string("audio: no sound (") + SDL_GetError() + ")");
        return nullptr;
    }
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        platform::log::info(std::string("audio: no sound (") + Mix_GetError() + ")");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    Mix_AllocateChannels(kChannels);
    std::error_code ec;
    // With ec given, a missing folder yields an empty range instead of an exception, and the mixer
    // is still returned, just without effects.
    for (const auto& entry : std::filesystem::directory_iterator(soundsDir, ec)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".wav") continue;
        Mix_Chunk* chunk = Mix_LoadWAV(entry.path().string().c_str());
        if (!chunk) {
            platform::log::warning("audio: " + entry.path().string() + " cannot be read: " + Mix_GetError());
            continue;
        }
        impl->effects.push_back({entry.path().stem().string(), chunk});
    }
    if (ec) platform::log::warning("audio: no sounds in " + soundsDir + ": " + ec.message());
    return std::unique_ptr<AudioMixer>(new AudioMixer(std::move(impl)));
}

AudioMixer::AudioMixer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
AudioMixer::~AudioMixer() = default;

int AudioMixer::effectCount() const {
    return static_cast<int>(impl_->effects.size());
}

void AudioMixer::Play(std::string_view effect) {
    for (auto& e : impl_->effects) {
        if (e.name != effect) continue;
        const Uint32 now = SDL_GetTicks();
        // A start at 1000 ms swallows a request at 1030 and lets one at 1040 through. The unsigned
        // difference stays right when the tick counter wraps, and started keeps a request in SDL's
        // first 40 ms from being taken for a repeat.
        if (e.started && now - e.lastStart < kRepeatMs) return;
        e.started = true;
        e.lastStart = now;
        Mix_PlayChannel(-1, e.chunk, 0);  // all channels busy: this one is dropped
        return;
    }
    // Named once in the log, not every time it is asked for.
    auto& seen = impl_->reportedUnknown;
    if (std::find(seen.begin(), seen.end(), effect) != seen.end()) return;
    seen.emplace_back(effect);
    platform::log::warning("audio: no sound called \"" + std::string(effect) + "\"");
}

void AudioMixer::SetMuted(bool muted) {
    if (muted) Mix_HaltChannel(-1);
    // Play() does not ask about muting; an effect started meanwhile runs at volume 0 on its
    // channel.
    Mix_Volume(-1, muted ? 0 : MIX_MAX_VOLUME);
}

}  // namespace bravada::desktop
