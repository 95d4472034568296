#include "frame/settings.h"

#include <string>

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
