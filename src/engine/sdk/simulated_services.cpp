// The simulated outside services of the desktop build: analytics appends JSON lines to the data
// folder, social and attribution log what they are asked, haptics logs pulses.
#include <cstdio>
#include <nlohmann/json.hpp>

#include "engine/data_folder.h"
#include "engine/setup.h"
#include "platform/analytics.h"
#include "platform/attribution.h"
#include "platform/haptics.h"
#include "platform/log.h"
#include "platform/social.h"
#include "platform/storage.h"

namespace platform {

std::string ParamText(const ParamValue& v) {
    struct Visitor {
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(int i) const { return std::to_string(i); }
        std::string operator()(float f) const {
            // Shortest text that reads back as the same float, as the game's invariant culture does.
            char buf[32];
            for (int prec = 1; prec <= 9; ++prec) {
                std::snprintf(buf, sizeof buf, "%.*g", prec, static_cast<double>(f));
                if (std::strtof(buf, nullptr) == f) break;
            }
            return buf;
        }
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(bool b) const { return b ? "True" : "False"; }
    };
    return std::visit(Visitor{}, v);
}

namespace {
nlohmann::ordered_json toJson(const ParamMap& params) {
    nlohmann::ordered_json o = nlohmann::ordered_json::object();
    for (auto& entry : params) {
        const auto& k = entry.first;
        std::visit(
            [&](auto&& x) {
                using T = std::decay_t<decltype(x)>;
                if constexpr (std::is_same_v<T, std::monostate>)
                    o[k] = nullptr;
                else
                    o[k] = x;
            },
            entry.second);
    }
    return o;
}

// The event log is the first thing a full disk meets, and it must never cost the save its room:
// it is bounded (the current file and one older one), it waits while the disk is nearly full, and
// it only ever holds whole lines, so a reader can parse every line of it.
class SimulatedAnalytics final : public AnalyticsSdk {
  public:
    void ReportEvent(const std::string& name, const ParamMap& parameters) override {
        nlohmann::ordered_json line;
        line["event"] = name;
        line["params"] = toJson(parameters);
        // Text that is not UTF-8 is replaced rather than thrown on: an event never stops the game.
        pending_ += line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
        // Events that cannot be written wait, but not without end: the oldest go first.
        while (pending_.size() > kLargestBacklog) {
            pending_.erase(0, pending_.find('\n') + 1);
            ++dropped_;
        }
    }
    void SendEventsImmediately() override {
        if (pending_.empty()) return;
        const std::string& dir = storage::persistentDataPath();
        if (dir.empty()) return fail("there is no data folder");
        const std::string path = dir + "/" + kFileName;
        std::string error;
        if (!tailChecked_) {
            // A process that died mid-append, or a disk that failed it, may have left half a line.
            const auto cut = storage::cutAfterLastNewline(path, &error);
            if (!cut) return fail(error);
            if (*cut > 0)
                log::warning("analytics: cut a torn last line (" + std::to_string(*cut) + " bytes) from " +
                             path);
            tailChecked_ = true;
        }
        const auto free = storage::freeSpace(dir);
        if (free && *free < pending_.size() + kRoomForTheSave)
            return fail("the disk holding " + dir + " is nearly full, and the save comes first");
        if (storage::fileSize(path).value_or(0) + pending_.size() > kLargestLog &&
            !storage::renameFile(path, path + ".1", &error))
            return fail(error);
        if (!storage::appendWhole(path, pending_, &error)) return fail(error);
        pending_.clear();
        if (failing_ || dropped_ > 0) {
            log::info("analytics: events are written to " + path + " again" +
                      (dropped_ > 0 ? "; " + std::to_string(dropped_) + " older ones were dropped meanwhile"
                                    : std::string()));
        }
        failing_ = false;
        dropped_ = 0;
    }

  private:
    static constexpr const char* kFileName = "analytics.jsonl";
    // The log starts a new file past this size; the previous one stays as analytics.jsonl.1.
    static constexpr std::size_t kLargestLog = 4u << 20;
    // Free space the log leaves alone: a save is a few kilobytes, written beside the old one.
    static constexpr std::size_t kRoomForTheSave = 256u << 10;
    static constexpr std::size_t kLargestBacklog = 256u << 10;

    // Said once until a send succeeds again: a full disk fails every event, and one line tells it.
    void fail(const std::string& why) {
        if (!failing_)
            log::error("analytics: events cannot be written (" + why + "); they wait for the next send");
        failing_ = true;
    }

    std::string pending_;
    bool tailChecked_ = false, failing_ = false;
    int dropped_ = 0;
};

class SimulatedSocial final : public SocialSdk {
  public:
    bool IsInitialized() const override { return initialised_; }
    void Init(std::function<void()> onInitComplete) override {
        initialised_ = true;
        log::info("social: initialised");
        if (onInitComplete) onInitComplete();
    }
    void ActivateApp() override { log::info("social: application activated"); }
    void LogAppEvent(const std::string& name, std::optional<float> valueToSum,
                     const ParamMap& parameters) override {
        std::string line = "social: event " + name;
        if (valueToSum) line += " value " + ParamText(*valueToSum);
        for (auto& [k, v] : parameters) line += " " + k + "=" + ParamText(v);
        log::info(line);
    }

  private:
    bool initialised_ = false;
};

class SimulatedAttribution final : public AttributionSdk {
  public:
    void initSDK(const std::string& devKey, const std::optional<std::string>& appId) override {
        // The key is a secret: say only whether one was given.
        log::info(std::string("attribution: initialised ") +
                  (devKey.empty() ? "without a key" : "with a key") +
                  (appId ? " and an application id" : ""));
    }
    void startSDK() override { log::info("attribution: started"); }
};

class SimulatedHaptics final : public HapticsSdk {
  public:
    void PlayPulse(HapticTypes type) override {
        log::info("haptics: pulse " + std::to_string(static_cast<int>(type)));
    }
};

template <class I, class Sim>
struct Slot {
    std::unique_ptr<I> current = std::make_unique<Sim>();
    I& get() { return *current; }
    void set(std::unique_ptr<I> p) { current = p ? std::move(p) : std::make_unique<Sim>(); }
};
Slot<AnalyticsSdk, SimulatedAnalytics>& analyticsSlot() {
    static Slot<AnalyticsSdk, SimulatedAnalytics> s;
    return s;
}
Slot<SocialSdk, SimulatedSocial>& socialSlot() {
    static Slot<SocialSdk, SimulatedSocial> s;
    return s;
}
Slot<AttributionSdk, SimulatedAttribution>& attributionSlot() {
    static Slot<AttributionSdk, SimulatedAttribution> s;
    return s;
}
Slot<HapticsSdk, SimulatedHaptics>& hapticsSlot() {
    static Slot<HapticsSdk, SimulatedHaptics> s;
    return s;
}
}  // namespace

namespace services {
AnalyticsSdk& analytics() {
    return analyticsSlot().get();
}
void setAnalytics(std::unique_ptr<AnalyticsSdk> sdk) {
    analyticsSlot().set(std::move(sdk));
}
SocialSdk& social() {
    return socialSlot().get();
}
void setSocial(std::unique_ptr<SocialSdk> sdk) {
    socialSlot().set(std::move(sdk));
}
AttributionSdk& attribution() {
    return attributionSlot().get();
}
void setAttribution(std::unique_ptr<AttributionSdk> sdk) {
    attributionSlot().set(std::move(sdk));
}
HapticsSdk& haptics() {
    return hapticsSlot().get();
}
void setHaptics(std::unique_ptr<HapticsSdk> sdk) {
    hapticsSlot().set(std::move(sdk));
}
}  // namespace services

}  // namespace platform
