#pragma once
// Recording fakes of the outside services and a clean slate of the game's static state.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/setup.h"
#include "frame/initialize.h"
#include "frame/load_script.h"
#include "meta/map_script.h"
#include "meta/rate_us_script.h"
#include "meta/shop_script.h"
#include "meta/star_script.h"
#include "platform/analytics.h"
#include "platform/audio.h"
#include "platform/haptics.h"
#include "platform/social.h"
#include "platform/storage.h"
#include "services/ads_script.h"
#include "services/analytics_script.h"
#include "state/sa.h"
#include "state/save_mapping.h"
#include "state/values.h"

namespace fakes {

struct Event {
    std::string name;
    platform::ParamMap params;
    // Linear scan that returns the first match, or null when the key is absent. The pointer refers
    // into this event's params, so it lives no longer than they do.
    const platform::ParamValue* get(const std::string& key) const {
        for (auto& [k, v] : params)
            if (k == key) return &v;
        return nullptr;
    }
    // The key must be present, since the result of get is dereferenced unchecked. The stored type
    // must be exactly int: std::get throws on another alternative and does not convert.
    int integer(const std::string& key) const { return std::get<int>(*get(key)); }
    std::string text(const std::string& key) const { return std::get<std::string>(*get(key)); }
    std::vector<std::string> keys() const {
        std::vector<std::string> k;
        for (auto& p : params) k.push_back(p.first);
        return k;
    }
};

// Kept apart from the fakes because installing one gives its unique_ptr away; the test keeps this
// record and each fake holds only a reference to it.
struct Recorded {
    std::vector<Event> analytics;
    int sends = 0;
    std::vector<Event> social;
    // Runs parallel to social: entry i is the value logged with social[i], nullopt when the event
    // carried none.
    std::vector<std::optional<float>> socialValues;
    int activations = 0;
    std::vector<platform::HapticTypes> pulses;
    std::vector<std::string> sounds;  // effects that reached the audio backend, in order
    std::vector<bool> mutes;          // master mute changes the backend saw
};

class Analytics final : public platform::AnalyticsSdk {
  public:
    explicit Analytics(Recorded& r) : r_(r) {}
    void ReportEvent(const std::string& name, const platform::ParamMap& p) override {
        r_.analytics.push_back({name, p});
    }
    void SendEventsImmediately() override { ++r_.sends; }

  private:
    Recorded& r_;
};
class Social final : public platform::SocialSdk {
  public:
    explicit Social(Recorded& r) : r_(r) {}
    bool IsInitialized() const override { return init_; }
    void Init(std::function<void()> done) override {
        // Set before the callback, which runs inside Init, so code in it already sees
        // IsInitialized() as true.
        init_ = true;
        if (done) done();
    }
    void ActivateApp() override { ++r_.activations; }
    void LogAppEvent(const std::string& name, std::optional<float> v, const platform::ParamMap& p) override {
        r_.social.push_back({name, p});
        r_.socialValues.push_back(v);
    }

  private:
    Recorded& r_;
    bool init_ = false;
};
class Haptics final : public platform::HapticsSdk {
  public:
    explicit Haptics(Recorded& r) : r_(r) {}
    void PlayPulse(platform::HapticTypes t) override { r_.pulses.push_back(t); }

  private:
    Recorded& r_;
};

class Audio final : public platform::AudioBackend {
  public:
    explicit Audio(Recorded& r) : r_(r) {}
    // Stores an owned copy, as the view need not stay valid after the call.
    void Play(std::string_view effect) override { r_.sounds.emplace_back(effect); }
    void SetMuted(bool muted) override { r_.mutes.push_back(muted); }

  private:
    Recorded& r_;
};

// These statics outlive a test within one process, so fixtures call this on entry and on exit. A
// new static that carries game state between tests belongs here too.
inline void resetGameState() {
    StandardAssets::save_mapping::Reset();
    StandardAssets::Values::ResetToDefaults();
    MapScript::levelActiv = false;
    RateUsScript::winOnce = false;
    StandardAssets::SA::Hide::isGame = false;
    StandardAssets::Initialize::ResetForTests();
    StandardAssets::LoadScript::maxOperation = 0;
    StandardAssets::LoadScript::loadProgress = 0.f;
    AnalyticsScript::t = 0.f;
    AdsScript::ResetForTests();
    StarScript::idNow = 0;
}

// Installs the fakes and a scratch data folder; restores the simulated services afterwards.
class Services {
  public:
    Services() {
        platform::services::setAnalytics(std::make_unique<Analytics>(rec));
        platform::services::setSocial(std::make_unique<Social>(rec));
        platform::services::setHaptics(std::make_unique<Haptics>(rec));
        platform::audio::SetMuted(false);
        platform::audio::setBackend(std::make_unique<Audio>(rec));
        // Drops any mute change recorded during the set-up above, so a test sees just those made
        // afterwards.
        rec.mutes.clear();
        // The process id separates test processes running at once, and the counter separates
        // fixtures within one: the first gets a name ending in -0, the next -1. A leftover folder
        // of the same name is emptied first.
        dir = std::filesystem::temp_directory_path() /
              ("bravada-frame-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        // Must be read before the path is replaced, or the destructor would restore the scratch
        // folder.
        previousDir_ = platform::storage::persistentDataPath();
        platform::storage::setPersistentDataPath(dir.string());
        resetGameState();
    }
    ~Services() {
        platform::services::setAnalytics(nullptr);
        platform::services::setSocial(nullptr);
        platform::services::setHaptics(nullptr);
        platform::audio::setBackend(nullptr);
        platform::audio::SetMuted(false);
        platform::storage::setPersistentDataPath(previousDir_);
        std::error_code ec;
        // The error_code overload does not throw on a file system error, which would end the
        // process from a destructor; a folder that can't be deleted is left behind.
        std::filesystem::remove_all(dir, ec);
        resetGameState();
    }
    // Searches from the newest event back, so after two events of one name it returns the second.
    // A later ReportEvent may reallocate the vector and invalidate the pointer.
    const Event* lastAnalytics(const std::string& name) const {
        for (auto it = rec.analytics.rbegin(); it != rec.analytics.rend(); ++it)
            if (it->name == name) return &*it;
        return nullptr;
    }
    // The installed fakes refer to this member; the destructor body uninstalls them before members
    // are destroyed.
    Recorded rec;
    std::filesystem::path dir;

  private:
    static int& counter() {
        static int n = 0;
        return n;
    }
    std::string previousDir_;
};

}  // namespace fakes
