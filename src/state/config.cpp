#include "state/config.h"

#include "platform/app_settings.h"

namespace StandardAssets {

// The app settings read the file and the environment on first use and keep the result, so these
// cost a map look-up; a missing value is reported there, once.
std::string Config::Settings::attributionKey() {
    return platform::AppSettings::get("attributionKey");
}

std::string Config::Settings::appID() {
    return platform::AppSettings::get("appID");
}

std::string Config::MarketingSettings::privacyPolicyURL() {
    return platform::AppSettings::get("privacyPolicyURL");
}

}  // namespace StandardAssets
