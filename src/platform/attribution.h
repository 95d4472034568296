#pragma once
// The attribution SDK: started with a developer key; it sends nothing of the game's own.
//
// attribution.h: what a script may ask
//   services::attribution().initSDK(devKey, appId), startSDK()   once, at launch
#include <memory>
#include <optional>
#include <string>

namespace platform {

class AttributionSdk {
  public:
    virtual ~AttributionSdk() = default;
    virtual void initSDK(const std::string& devKey, const std::optional<std::string>& appId) = 0;
    virtual void startSDK() = 0;
};

namespace services {
AttributionSdk& attribution();
}  // namespace services

}  // namespace platform
