/*
 * Answers questions about the device the game runs on and carries out its requests to open links,
 * vibrate or capture the screen. Setters and getters meet in one shared state object, so a setting
 * counts from the next call. Opening and capturing go through callbacks that must be installed
 * first; without them, opening falls back to the desktop's own tool and capturing only logs a
 * warning.
 */
#include "platform/device.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "engine/setup.h"
#include "platform/log.h"

extern char** environ;

namespace platform {
namespace {
struct DeviceState {
    RuntimePlatform platform = RuntimePlatform::Desktop;
    NetworkReachability reach = NetworkReachability::ReachableViaLocalArea;
    int vibrations = 0;
    // Megabytes; 0 means ask the system.
    int memoryOverride = 0;
    device::Capturer capturer;
    device::Opener opener;
};
DeviceState& st() {
    static DeviceState s;
    return s;
}
bool startsWith(const std::string& s, const char* p) {
    // Searching backwards from position 0 can match only at the start, so the rest of a long
    // string is not scanned.
    return s.rfind(p, 0) == 0;
}
}  // namespace

RuntimePlatform Device::platform() {
    return st().platform;
}
void device::setPlatform(RuntimePlatform p) {
    st().platform = p;
}
void device::setSystemMemorySize(int megabytes) {
    st().memoryOverride = megabytes > 0 ? megabytes : 0;
}
int Device::systemMemorySize() {
    if (st().memoryOverride > 0) return st().memoryOverride;
    long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || size <= 0) return 0;
    // Widened before multiplying, since the byte count may not fit a 32-bit long: 2,097,152 pages
    // of 4,096 bytes give 8,192 MB.
    return static_cast<int>(static_cast<long long>(pages) * size / (1024 * 1024));
}
NetworkReachability Device::internetReachability() {
    return st().reach;
}
void device::setInternetReachability(NetworkReachability r) {
    st().reach = r;
}
const std::string& Device::applicationIdentifier() {
    static const std::string id = "com.bravada.crowdrunner";
    return id;
}
const std::string& Device::applicationVersion() {
    static const std::string v = "0.1.0";
    return v;
}
const std::string& Device::productName() {
    static const std::string n = "BRAVADA";
    return n;
}

bool Device::OpenURL(const std::string& address) {
    const bool allowed =
        startsWith(address, "http://") || startsWith(address, "https://") || startsWith(address, "market://");
    // Spaces, control characters and DEL refuse the address. Bytes from 0x80 up pass, which needs
    // the unsigned type: as negative chars they would count as below 0x21.
    bool clean = true;
    for (unsigned char c : address)
        if (c < 0x21 || c == 0x7f) clean = false;
    if (!allowed || !clean) {
        log::warning("device: refused to open an address that is not a web or store link");
        return false;
    }
    // Tested after the checks above, so an installed opener never receives a refused address.
    if (st().opener) {
        st().opener(address);
        return true;
    }
#ifdef __EMSCRIPTEN__
    // The page installs its opener; a browser build without one (node) has no desktop to ask.
    log::warning("device: no opener to open the address");
    return false;
#else
    // No shell: the address is one argument to the desktop's opener.
    pid_t pid;
    char* argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(address.c_str()), nullptr};
    // Returns an error number instead of setting errno. Success means the opener was started, not
    // that a page appeared.
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) {
        log::warning("device: no desktop opener (xdg-open) to open the address");
        return false;
    }
    return true;
#endif
}

void Device::Vibrate() {
    ++st().vibrations;
}
int Device::vibrationCount() {
    return st().vibrations;
}

void Device::CaptureScreenshot(const std::string& path) {
    if (!st().capturer) {
        log::warning("device: screen capture needs a window; nothing written to " + path);
        return;
    }
    if (!st().capturer(path)) log::error("device: could not write the screen capture " + path);
}
void device::setCapturer(Capturer c) {
    st().capturer = std::move(c);
}
void device::setOpener(Opener o) {
    st().opener = std::move(o);
}

}  // namespace platform
