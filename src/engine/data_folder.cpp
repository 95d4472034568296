#include "engine/data_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform::storage {

std::optional<std::string> defaultDataFolder(std::string* missing) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/bravada";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.local/share/bravada";
    if (missing) {
        const std::string homeSays = !home    ? "HOME is not set"
                                     : !*home ? "HOME is empty"
                                              : "HOME is not an absolute path";
        const std::string xdgSays =
            !xdg || !*xdg ? "XDG_DATA_HOME is not set" : "XDG_DATA_HOME is not an absolute path";
        *missing = "no data folder: " + homeSays + " and " + xdgSays;
    }
    return std::nullopt;
}

std::optional<FolderLock> FolderLock::acquire(const std::string& dir, std::string* error) {
    auto fail = [&](std::string message) -> std::optional<FolderLock> {
        if (error) *error = std::move(message);
        return std::nullopt;
    };
    const std::string path = dir + "/" + kFileName;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
    if (fd < 0) return fail("the folder " + dir + " cannot be locked: " + std::strerror(errno));
    FolderLock lock(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return fail("the folder " + dir + " cannot be locked: " + path + " is not a file");
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
        if (errno == EINTR) continue;
        if (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOSYS) {
            // A file system without locks must not keep the player out: the game runs, unguarded.
            if (error)
                *error = "the folder " + dir + " cannot be locked (" + std::strerror(errno) +
                         "); two games on it at once would overwrite each other's saves";
            return FolderLock(-1);
        }
        if (errno != EWOULDBLOCK)
            return fail("the folder " + dir + " cannot be locked: " + std::strerror(errno));
        // The holder wrote its process id when it took the lock; it is only there to help the message.
        char text[24] = {};
        const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
        const long pid = n > 0 ? std::strtol(text, nullptr, 10) : 0;
        return fail("the data folder " + dir + " is in use by another game" +
                    (pid > 0 ? " (process " + std::to_string(pid) + ")" : std::string()) +
                    "; close it or give this one another folder with --data-dir");
    }
    // The id only helps the other game's message: a full disk must not stop this one here.
    const std::string pid = std::to_string(::getpid()) + "\n";
    const bool noted = ::ftruncate(fd, 0) == 0 &&
                       ::pwrite(fd, pid.data(), pid.size(), 0) == static_cast<ssize_t>(pid.size());
    static_cast<void>(noted);
    return lock;
}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

FolderLock::~FolderLock() {
    // Closing the last descriptor releases the lock; the file stays, so a waiting game never races
    // a removal.
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace platform::storage
