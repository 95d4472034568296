#pragma once
// The haptics package: pulses of a given kind.
//
// haptics.h: what a script may ask
//   services::haptics().PlayPulse(kind)   one pulse now
#include <memory>

namespace platform {

enum class HapticTypes {
    Selection,
    Success,
    Warning,
    Failure,
    LightImpact,
    MediumImpact,
    HeavyImpact,
    RigidImpact,
    SoftImpact,
    None
};

class HapticsSdk {
  public:
    virtual ~HapticsSdk() = default;
    virtual void PlayPulse(HapticTypes type) = 0;
};

namespace services {
HapticsSdk& haptics();
}  // namespace services

}  // namespace platform
