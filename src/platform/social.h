#pragma once
// The social SDK: initialisation, activation and application events.
//
// social.h: what a script may ask
//   services::social().Init(done)        done runs once the SDK is ready (IsInitialized() then true)
//   services::social().ActivateApp(), LogAppEvent(name, value, params)
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/analytics.h"

namespace platform {

class SocialSdk {
  public:
    virtual ~SocialSdk() = default;
    virtual bool IsInitialized() const = 0;
    virtual void Init(std::function<void()> onInitComplete) = 0;
    virtual void ActivateApp() = 0;
    virtual void LogAppEvent(const std::string& name, std::optional<float> valueToSum,
                             const ParamMap& parameters) = 0;
};

namespace services {
SocialSdk& social();
}  // namespace services

}  // namespace platform
