#include "platform/storage.h"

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
std::string defaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/bravada";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/bravada";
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

std::optional<std::vector<std::uint8_t>> readFile(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        setError(error, "cannot open " + path + ": " + std::strerror(errno));
        return std::nullopt;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    std::vector<std::uint8_t> bytes(size > 0 ? static_cast<std::size_t>(size) : 0);
    if (!bytes.empty()) in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (in.bad() || in.gcount() != static_cast<std::streamsize>(bytes.size())) {
        setError(error, "cannot read " + path);
        return std::nullopt;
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
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec) {
        setError(error, "cannot rename " + from + " to " + to + ": " + ec.message());
        return false;
    }
    return true;
}

void failNextWrites(int count) { failingWrites() = count; }

}  // namespace platform::storage
