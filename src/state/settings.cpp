#include "state/settings.h"

#include <string>

#include "platform/app_settings.h"
#include "platform/log.h"

Settings::Settings(std::int32_t currentLevel, int screenWidthPixels) {
    // A non-negative remainder: a damaged save with a negative level must still pick one of the
    // nine skins rather than an index before the first.
    std::int32_t r = currentLevel % 9;
    skinID = r < 0 ? r + 9 : r;

    if (once) return;
    if (screenWidthPixels > 0) {
        mul = referenceWidth / static_cast<float>(screenWidthPixels);
    } else {
        mul = 1.f;
        platform::log::warning("Settings: screen width " + std::to_string(screenWidthPixels) +
                               " is not usable; touch movement is taken at the 720-pixel reference scale");
    }
    sens = sens / 40.f;
    once = true;
}

void Settings::ReadDeployment() {
    if (!platform::AppSettings::has("adventure")) return;
    const std::string v = platform::AppSettings::get("adventure");
    if (v == "on" || v == "true" || v == "1")
        adventure = true;
    else if (v == "off" || v == "false" || v == "0")
        adventure = false;
    else
        platform::log::warning("Settings: the setting \"adventure\" is neither on nor off; the map stays " +
                               std::string(adventure ? "on" : "off"));
}
