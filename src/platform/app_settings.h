#pragma once
// Deployment settings: account ids, SDK keys and addresses. They differ per build and per
// account, so they live in content/settings.json (a JSON object of string values; a group such as
// "adverts": {"fillRate": 0.5} holds strings or numbers and reads as the key "adverts.fillRate"),
// never in code, and an environment variable can override any of them:
//
//   key "attributionKey"   -> BRAVADA_ATTRIBUTION_KEY
//   key "appID"            -> BRAVADA_APP_ID
//   key "privacyPolicyURL" -> BRAVADA_PRIVACY_POLICY_URL
//   key "adverts.fillRate" -> BRAVADA_ADVERTS_FILL_RATE
//
// i.e. "BRAVADA_" + the key in upper case, with "_" where a lower-case letter or digit is followed
// by a capital and before the last capital of a run that is followed by a lower-case letter
// ("URLPath" -> URL_PATH); any character other than a letter or digit becomes "_". A variable
// that is set but empty does not override (CI systems often declare empty ones), and an empty
// entry in the file counts as not set.
//
// Values are secrets or account data: nothing here ever writes a value into the log, and callers
// must not either. Main thread only.
//
// app_settings.h: what a script may ask
//   AppSettings::get(key)   the value, or "" and one warning naming the key
//   AppSettings::has(key)   whether get would find one (no warning)
#include <string>
#include <string_view>

namespace platform {

class AppSettings {
  public:
    AppSettings() = delete;

    // The value of `key`: its environment variable if set and not empty, else the file's entry.
    // When neither has it: "" and one warning naming the key (once per key).
    static std::string get(std::string_view key);
    // Whether get(key) would find a value (no warning).
    static bool has(std::string_view key);
    // The environment variable that overrides `key`.
    static std::string environmentName(std::string_view key);
    // The file, read from the content folder on the first get() or has().
    static std::string filePath();
};

}  // namespace platform
