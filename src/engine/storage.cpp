#include "platform/storage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace platform::storage {
namespace {
std::string& dataDir() {
    static std::string dir;
    return dir;
}
int& failingWrites() {
    static int n = 0;
    return n;
}
int& failingRenames() {
    static int n = 0;
    return n;
}
std::string defaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/bravada";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share/bravada";
    return (fs::temp_directory_path() / "bravada").string();
}
void setError(std::string* error, std::string message) {
    if (error) *error = std::move(message);
}
}  // namespace

const std::string& persistentDataPath() {
    auto& dir = dataDir();
    if (dir.empty()) {
        dir = defaultDataDir();
        std::error_code ec;
        fs::create_directories(dir, ec);
    }
    return dir;
}

void setPersistentDataPath(const std::string& dir) {
    std::string d = dir;
    while (d.size() > 1 && d.back() == '/') d.pop_back();
    std::error_code ec;
    fs::create_directories(d, ec);
    dataDir() = d;
}

bool prepareFolder(const std::string& dir, std::string* error) {
    std::error_code ec;
    if (fs::exists(dir, ec) && !fs::is_directory(dir, ec)) {
        setError(error, dir + " is not a folder");
        return false;
    }
    fs::create_directories(dir, ec);
    if (ec) {
        setError(error, "the folder " + dir + " cannot be created: " + ec.message());
        return false;
    }
    const std::string probe = dir + "/.bravada-write-check";
    bool written = false;
    if (std::FILE* f = std::fopen(probe.c_str(), "wb")) {
        written = std::fputc('x', f) != EOF;
        written = std::fclose(f) == 0 && written;
    }
    const int why = errno;
    std::remove(probe.c_str());
    if (!written) {
        setError(error, "the folder " + dir + " cannot be written: " + std::strerror(why));
        return false;
    }
    return true;
}

bool exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

std::optional<std::vector<std::uint8_t>> readFile(const std::string& path, std::string* error,
                                                  std::size_t limit) {
    // Non-blocking so that a pipe at the path cannot hang the open; regular files ignore the flag.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        setError(error, "cannot open " + path + ": " + std::strerror(errno));
        return std::nullopt;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        setError(error, "cannot read " + path + ": " + std::strerror(errno));
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        const char* kind = S_ISDIR(st.st_mode)    ? "a folder"
                           : S_ISFIFO(st.st_mode) ? "a pipe"
                                                  : "not a regular file";
        setError(error, path + " is " + kind + ", not a file that can be read");
        return std::nullopt;
    }
    if (static_cast<std::uintmax_t>(st.st_size) > limit) {
        setError(error, path + " is too large to read (" + std::to_string(st.st_size) + " bytes, at most " +
                            std::to_string(limit) + ")");
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    // Read to the end, which comes early or late if the file changes meanwhile, never past the limit.
    std::uint8_t chunk[16384];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            setError(error, "cannot read " + path + ": " + std::strerror(errno));
            return std::nullopt;
        }
        if (n == 0) break;
        if (static_cast<std::size_t>(n) > limit - bytes.size()) {
            setError(error, path + " grew past " + std::to_string(limit) + " bytes while being read");
            return std::nullopt;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    return bytes;
}

bool writeFileAtomic(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string* error) {
    if (failingWrites() != 0) {
        if (failingWrites() > 0) --failingWrites();
        setError(error, "cannot write " + path + ": no space left on device (simulated)");
        return false;
    }
    const std::string tmp = path + ".tmp";
    {
        std::FILE* f = std::fopen(tmp.c_str(), "wb");
        if (!f) {
            setError(error, "cannot create " + tmp + ": " + std::strerror(errno));
            return false;
        }
        const bool ok = (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size()) &&
                        std::fflush(f) == 0;
        const bool closed = std::fclose(f) == 0;
        if (!ok || !closed) {
            setError(error, "cannot write " + tmp + ": " + std::strerror(errno));
            std::remove(tmp.c_str());
            return false;
        }
    }
    std::error_code ec;
    fs::rename(tmp, path, ec);
    if (ec) {
        setError(error, "cannot replace " + path + ": " + ec.message());
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

bool writeFileAtomic(const std::string& path, const std::string& text, std::string* error) {
    return writeFileAtomic(path, std::vector<std::uint8_t>(text.begin(), text.end()), error);
}

bool createDirectories(const std::string& path, std::string* error) {
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec) {
        setError(error, "cannot create " + path + ": " + ec.message());
        return false;
    }
    return true;
}

bool renameFile(const std::string& from, const std::string& to, std::string* error) {
    if (failingRenames() != 0) {
        if (failingRenames() > 0) --failingRenames();
        setError(error, "cannot rename " + from + " to " + to + ": read-only file system (simulated)");
        return false;
    }
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec) {
        setError(error, "cannot rename " + from + " to " + to + ": " + ec.message());
        return false;
    }
    return true;
}

void failNextWrites(int count) {
    failingWrites() = count;
}
void failNextRenames(int count) {
    failingRenames() = count;
}

}  // namespace platform::storage
