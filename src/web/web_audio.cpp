/*
 * Passes sound names, files and the mute state from C++ to the page's script. Each bridge call
 * does nothing while Module.bravadaAudio is absent.
 */
#include "web/web_audio.h"

#include <emscripten.h>

#include <filesystem>
#include <string>

#include "platform/log.h"

namespace bravada::web {

namespace {
// The page's script (bravada_page.js) keeps the decoded sounds; these hand it names and files.
EM_JS(void, pageAudioAdd, (const char* name, const char* path), {
    if (Module.bravadaAudio) Module.bravadaAudio.add(UTF8ToString(name), UTF8ToString(path));
});
// The length travels along because a string_view need not end in a null byte.
EM_JS(void, pageAudioPlay, (const char* name, int length), {
    if (Module.bravadaAudio) Module.bravadaAudio.play(UTF8ToString(name, length));
});
EM_JS(void, pageAudioMute, (int muted), {
    if (Module.bravadaAudio) Module.bravadaAudio.mute(!!muted);
});
}  // namespace

std::unique_ptr<WebAudio> WebAudio::open(const std::string& soundsDir) {
    int n = 0;
    std::error_code ec;
    // With the error code, a folder that cannot be opened yields no entries instead of throwing,
    // and so ends in the null return below.
    for (const auto& entry : std::filesystem::directory_iterator(soundsDir, ec)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".wav") continue;
        // Effects are known by file name without extension: coin.wav is played as "coin".
        pageAudioAdd(entry.path().stem().string().c_str(), entry.path().string().c_str());
        ++n;
    }
    if (n == 0) {
        platform::log::info("audio: no sounds in " + soundsDir + "; the page stays silent");
        return nullptr;
    }
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<WebAudio>(new WebAudio(n));
}

void WebAudio::Play(std::string_view effect) {
    pageAudioPlay(effect.data(), static_cast<int>(effect.size()));
}

void WebAudio::SetMuted(bool muted) {
    pageAudioMute(muted ? 1 : 0);
}

}  // namespace bravada::web
