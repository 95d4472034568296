// Save and load of the live state.
#include <filesystem>
#include <utility>

#include "platform/log.h"
#include "platform/storage.h"
#include "state/config.h"
#include "state/nrbf.h"
#include "state/sa.h"
#include "state/saturate.h"
#include "state/save_mapping.h"
#include "state/save_writer.h"
#include "state/values.h"

namespace StandardAssets {

std::string SA::Hide::SavePath() {
    // The file name carries its own leading separator.
    return platform::storage::persistentDataPath() + Config::Settings::saveDataFileName;
}

void SA::Hide::Save() {
    SaveWriter::Write(SavePath(), nrbf::EncodeData(save_mapping::Capture()));
}

namespace {
// Far above any real save (a few kilobytes): a larger file is damage, refused without reading it.
constexpr std::size_t kLargestSave = 4u << 20;
// Damaged saves kept for inspection: path.bad, path.bad.1 ... path.bad.9.
constexpr int kKeptDamaged = 10;

// Moves an unreadable save aside under the first free name; the name, or empty with the reason.
std::string keepAside(const std::string& path, std::string* why) {
    for (int i = 0; i < kKeptDamaged; ++i) {
        std::string name = path + ".bad";
        if (i > 0) name.append(1, '.').append(std::to_string(i));
        if (platform::storage::exists(name)) continue;
        if (!platform::storage::renameFile(path, name, why)) return {};
        return name;
    }
    *why = std::to_string(kKeptDamaged) + " damaged saves are kept already (" + path + ".bad to " + path +
           ".bad." + std::to_string(kKeptDamaged - 1) + ")";
    return {};
}
}  // namespace

void SA::Hide::Load() {
    const std::string path = SavePath();
    if (!platform::storage::exists(path)) return;
    std::string error;
    auto bytes = platform::storage::readFile(path, &error, kLargestSave);
    std::optional<Data> d;
    if (bytes) d = nrbf::DecodeData(*bytes, &error);
    if (!d) {
        // Keep the unreadable file for inspection and start from the defaults.
        std::string why;
        const std::string kept = keepAside(path, &why);
        if (!kept.empty())
            platform::log::error("SA: the save file cannot be read (" + error + "); kept as " + kept +
                                 ", starting from the defaults");
        else
            platform::log::error("SA: the save file cannot be read (" + error + ") nor kept aside (" + why +
                                 "); it stays at " + path +
                                 " until the next save replaces it; starting from the defaults");
        return;
    }
    save_mapping::Apply(std::move(*d));
}

void SA::Hide::CheckFirstStart() {
    if (!Values::firstStart) return;
    SA::SendEvents(EventType::FirstTimeStart, 0);
    Values::firstStart = false;
}

bool SA::Hide::CheckPrivacyPolicy() {
    return Values::privacyPolicyAccepted;
}

void SA::AddLevel() {
    Values::currentLevel = Saturate::Add(Values::currentLevel, 1);
    Hide::Save();
}

}  // namespace StandardAssets
