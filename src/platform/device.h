#pragma once
// Platform identity, memory, reachability, application identity, addresses, vibration, capture.
//
// device.h: what a script may ask
//   Device::platform()               Desktop, Android or IPhone (--platform sets it)
//   Device::systemMemorySize()       megabytes
//   Device::internetReachability()   whether the network may be reached, and how
//   Device::applicationIdentifier(), applicationVersion(), productName()
//   Device::OpenURL(address)         http, https and market:// only; others refused and logged
//   Device::Vibrate()                one short vibration
//   Device::CaptureScreenshot(path)  a PNG of the next drawn frame (nothing without a drawing front end)
#include <string>

namespace platform {

enum class RuntimePlatform { Desktop, Android, IPhone };
enum class NetworkReachability { NotReachable, ReachableViaCarrier, ReachableViaLocalArea };

class Device {
  public:
    static RuntimePlatform platform();
    static int systemMemorySize();  // megabytes
    static NetworkReachability internetReachability();
    static const std::string& applicationIdentifier();
    static const std::string& applicationVersion();
    static const std::string& productName();
    // Opens http, https and store ("market://") addresses with the desktop's opener; anything else
    // is refused and logged. Returns whether the address was handed on.
    static bool OpenURL(const std::string& address);
    static void Vibrate();
    static int vibrationCount();
    // Writes a PNG of the next drawn frame; nothing without a front end that draws.
    static void CaptureScreenshot(const std::string& path);
};

}  // namespace platform
