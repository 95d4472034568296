#pragma once
// What only a front end, a tool or a test sets around the game: the device's identity and its
// screenshot and address hooks, the screen's size and what its graphics can do, the developer keys,
// the providers behind the services and the sound, the log's file, level and observers, the content
// and data folders, the deployment settings' cache and the render defaults. Scripts see the platform
// headers, which only ask; this header is out of their reach (the build refuses it in game code).
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/adverts.h"
#include "platform/analytics.h"
#include "platform/attribution.h"
#include "platform/device.h"
#include "platform/haptics.h"
#include "platform/log.h"
#include "platform/social.h"

namespace platform {

namespace device {
void setPlatform(RuntimePlatform p);                  // --platform
void setSystemMemorySize(int megabytes);              // tests and --platform android; 0: the machine's
void setInternetReachability(NetworkReachability r);  // tests
// Device::CaptureScreenshot hands its path to this; front ends that draw install it.
using Capturer = std::function<bool(const std::string& path)>;
void setCapturer(Capturer c);
// Device::OpenURL hands an address it lets through to this (tests see them instead of a browser).
using Opener = std::function<void(const std::string& address)>;
void setOpener(Opener o);
}  // namespace device

namespace screen {
// Screen::width/height from now on: the window's or the page's drawable area, or a shape a test
// tries. Sizes below 1 are refused (logged).
void setSize(int width, int height);
void setDpi(float dpi);  // values of 0 or below are ignored
}  // namespace screen

namespace graphics {
void setSupportsInstancing(bool on);  // the desktop front end reports its GL context
void setFramesDrawn(bool on);         // false while nothing draws the frames (the headless runner)
}  // namespace graphics

namespace input {
void setDeveloperKeys(bool on);  // --dev-keys
}  // namespace input

namespace app_settings {
// Forgets what AppSettings read; the next get() reads the file and the environment again.
void reload();
}  // namespace app_settings

namespace services {
// Each replaces its provider (tests install recording fakes); null restores the simulated one.
void setAdverts(std::unique_ptr<AdvertsSdk> sdk);
void setAnalytics(std::unique_ptr<AnalyticsSdk> sdk);
void setAttribution(std::unique_ptr<AttributionSdk> sdk);
void setHaptics(std::unique_ptr<HapticsSdk> sdk);
void setSocial(std::unique_ptr<SocialSdk> sdk);
}  // namespace services

// What a front end (or a test) installs to hear the sound effects of audio::Play.
class AudioBackend {
  public:
    virtual ~AudioBackend() = default;
    virtual void Play(std::string_view effect) = 0;
    // Muting also silences whatever is still sounding.
    virtual void SetMuted(bool muted) = 0;
};

namespace audio {
// Null goes back to silence.
void setBackend(std::unique_ptr<AudioBackend> backend);
}  // namespace audio

namespace log {
// Mirror every line into a file as well (empty path: stop). Returns false if it cannot be opened.
bool setFile(const std::string& path);
// Lines below this level are dropped (tests and benchmarks quieten the log with Warning/Error).
void setMinimumLevel(LogLevel level);
// Observers see every line, even dropped ones; tests use them to check what was logged.
using Observer = std::function<void(LogLevel, std::string_view)>;
int addObserver(Observer observer);
void removeObserver(int id);
}  // namespace log

namespace resources {
// The folder content files are read from (--content, tools, tests).
void setContentRoot(const std::string& dir);
}  // namespace resources

namespace storage {
// The folder storage::persistentDataPath() answers from now on (--data-dir, tests).
void setPersistentDataPath(const std::string& dir);
}  // namespace storage

// Back to the defaults RenderSettings and QualitySettings start with (tests, benchmarks).
void resetRenderSettings();
void resetQualitySettings();

}  // namespace platform
