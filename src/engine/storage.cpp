/*
 * Reads, replaces, appends to and trims files through POSIX calls and std::filesystem, and answers
 * which folder holds the game's data. Functions that take an error string report failure through a
 * false or empty result and fill the string when one was passed. Whole files are written under a
 * scratch name and renamed over the target, while appends go straight into the file and are cut
 * back when they fail. Three process-wide values simulate a full disk, failing writes and failing
 * renames, so they affect later calls until they run out or are reset.
 */
#include "platform/storage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/data_folder.h"
#include "engine/setup.h"

namespace fs = std::filesystem;

namespace platform::storage {
namespace {
// Empty means no folder has been chosen yet; persistentDataPath then looks for the default. The
// function-local static is built on first use, whatever order other static objects start in.
std::string& dataDir() {
    static std::string dir;
    return dir;
}
// Read by writeFileAtomic: a positive count fails that many calls and runs down to 0, while a
// negative one is not counted down and fails each call until it is set again.
int& failingWrites() {
    static int n = 0;
    return n;
}
// Works like failingWrites, but only for renameFile; the rename inside writeFileAtomic does not
// look at it.
int& failingRenames() {
    static int n = 0;
    return n;
}
// Bytes an injected full disk still takes; negative: no fault.
std::int64_t& diskBudget() {
    static std::int64_t n = -1;
    return n;
}
void setError(std::string* error, std::string message) {
    if (error) *error = std::move(message);
}

// Owns a descriptor, so each early return closes it. A negative one is left alone, which lets the
// result of a failed open be wrapped before it is checked.
struct FdCloser {
    int fd;
    ~FdCloser() {
        if (fd >= 0) ::close(fd);
    }
    // Closes now; false (errno set) when the system reports a failure, as a delayed write error can.
    bool close() {
        // The member is cleared before closing, so the destructor cannot close the same number
        // again after the system has given it to another file.
        const int f = fd;
        fd = -1;
        return ::close(f) == 0;
    }
};

// Writes everything or fails with errno set, taking only what an injected full disk leaves.
bool writeAll(int fd, const char* data, std::size_t size) {
    // The system may take fewer bytes than asked, so this goes on with the rest. Size 0 succeeds
    // without a write.
    while (size > 0) {
        std::size_t chunk = size;
        if (diskBudget() >= 0) {
            // With a budget of 10 and 25 bytes to write, the first pass writes 10 and the second
            // fails here, which leaves a partial write behind as a real full disk can.
            if (diskBudget() == 0) {
                errno = ENOSPC;
                return false;
            }
            chunk = std::min<std::size_t>(chunk, static_cast<std::size_t>(diskBudget()));
        }
        const ssize_t n = ::write(fd, data, chunk);
        // Interrupted before anything was written: data and size are unchanged, so the same chunk
        // is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (diskBudget() >= 0) diskBudget() -= n;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// For modes already known not to be a regular file; there is no test for one, so it would get the
// last answer.
const char* kindOf(mode_t mode) {
    return S_ISDIR(mode)                    ? "a folder"
           : S_ISFIFO(mode)                 ? "a pipe"
           : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
           : S_ISSOCK(mode)                 ? "a socket"
                                            : "not a regular file";
}

// Why `path` did not open for `use`: what is there instead of a file, or the system's reason.
std::string openFailure(const std::string& path, const char* use) {
    // Saved first, because the stat below may overwrite errno.
    const int why = errno;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return path + " is " + kindOf(st.st_mode) + ", not a file that can be " + use;
    return "cannot open " + path + ": " + std::strerror(why);
}
}  // namespace

// The folder is settled on the first call and kept. The reference is to the stored string itself,
// so a later setPersistentDataPath changes what a holder of it sees.
const std::string& persistentDataPath() {
    auto& dir = dataDir();
    if (dir.empty()) {
        // Empty when there is no default: front ends refuse to start then (see defaultDataFolder).
        dir = defaultDataFolder().value_or("");
        // An error is dropped here and the path is returned all the same; prepareFolder is the
        // call that reports whether a folder can be used.
        std::error_code ec;
        if (!dir.empty()) fs::create_directories(dir, ec);
    }
    return dir;
}

void setPersistentDataPath(const std::string& dir) {
    // Trailing slashes go, so "/data/save//" becomes "/data/save", while the length test below
    // keeps a lone "/". An empty dir leaves the setting empty, and the next persistentDataPath
    // picks the default again.
    std::string d = dir;
    while (d.size() > 1 && d.back() == '/') d.pop_back();
    std::error_code ec;
    fs::create_directories(d, ec);
    dataDir() = d;
}

// Finds out by trying: the folder is created if needed and a one-byte file is written into it, as
// permissions alone would not reveal a full disk or a read-only mount.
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
        // The byte may only reach the stream's buffer here, and a full disk then shows at fclose,
        // so both results count. fclose stands first in its condition so that it runs even after a
        // failed fputc.
        written = std::fputc('x', f) != EOF;
        written = std::fclose(f) == 0 && written;
    }
    // Kept before remove, which can change errno.
    const int why = errno;
    std::remove(probe.c_str());
    if (!written) {
        setError(error, "the folder " + dir + " cannot be written: " + std::strerror(why));
        return false;
    }
    return true;
}

// True for folders as well as files. An error, such as a parent folder that may not be searched,
// answers false like a missing path.
bool exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

// Type and size are checked on the open descriptor rather than the path, so what was checked is
// what gets read even if the path is replaced meanwhile. An empty file gives an empty vector, not
// nullopt.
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
        setError(error, path + " is " + kindOf(st.st_mode) + ", not a file that can be read");
        return std::nullopt;
    }
    // Refuses before memory is reserved; a file of exactly the limit passes. The loop below checks
    // again, since the file may grow.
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
        // bytes.size() never exceeds limit, so the subtraction cannot wrap, whereas a sum could
        // overflow with a huge limit. With a limit of 20000 and 16384 bytes read, 3616 more are
        // accepted and 3617 are not.
        if (static_cast<std::size_t>(n) > limit - bytes.size()) {
            setError(error, path + " grew past " + std::to_string(limit) + " bytes while being read");
            return std::nullopt;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    return bytes;
}

// A reader of path finds either the old content or the new, not a mixture. On failure the old file
// stays as it was and the scratch file is removed.
bool writeFileAtomic(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string* error) {
    if (failingWrites() != 0) {
        if (failingWrites() > 0) --failingWrites();
        setError(error, "cannot write " + path + ": no space left on device (simulated)");
        return false;
    }
    const std::string tmp = path + ".tmp";
    {
        // Not through a link: the scratch name must never write somewhere else.
        FdCloser f{::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666)};
        if (f.fd < 0) {
            setError(error, "cannot create " + tmp + ": " + std::strerror(errno));
            return false;
        }
        const bool ok = writeAll(f.fd, reinterpret_cast<const char*>(bytes.data()), bytes.size());
        const int why = errno;
        if (!ok || !f.close()) {
            // ok tells which step failed: a failed write has its errno saved in why, a failed
            // close has just set errno.
            setError(error, "cannot write " + tmp + ": " + std::strerror(ok ? errno : why));
            std::remove(tmp.c_str());
            return false;
        }
    }
    std::error_code ec;
    // The scratch file lies in the target's own folder, so the rename stays within one directory
    // and replaces an existing file in a single step.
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

// Missing parents are created too, and a folder that already exists counts as success.
bool createDirectories(const std::string& path, std::string* error) {
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec) {
        setError(error, "cannot create " + path + ": " + ec.message());
        return false;
    }
    return true;
}

// Replaces a file already at the new name. It does not fall back to copying, so a move to another
// file system fails.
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

// Adds the whole record or reports failure after trying to restore the old length. This needs a
// single writer: the cut would also take bytes that someone else appended in between.
bool appendWhole(const std::string& path, std::string_view bytes, std::string* error) {
    // Non-blocking: a pipe with no reader at the path fails the open instead of hanging the game.
    FdCloser f{::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666)};
    if (f.fd < 0) {
        setError(error, openFailure(path, "appended to"));
        return false;
    }
    struct stat st {};
    if (::fstat(f.fd, &st) != 0) {
        setError(error, "cannot append to " + path + ": " + std::strerror(errno));
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        setError(error,
                 path + " is " + std::string(kindOf(st.st_mode)) + ", not a file that can be appended to");
        return false;
    }
    // The length before this append, to which both failure paths below cut back.
    const off_t before = st.st_size;
    const bool ok = writeAll(f.fd, bytes.data(), bytes.size());
    const int why = errno;
    if (!ok) {
        // Cut back to the last whole record, so the next append starts on a line of its own.
        const bool cut = ::ftruncate(f.fd, before) == 0;
        setError(error, "cannot append to " + path + ": " + std::strerror(why) +
                            (cut ? "" : "; a part of the record stays at its end"));
        return false;
    }
    if (!f.close()) {
        // The system may report a failed write only here; what it kept of this append is cut again.
        const int closeWhy = errno;
        // The descriptor is already given up at this point, so this cut has to go by path.
        const bool cut = ::truncate(path.c_str(), before) == 0;
        setError(error, "cannot append to " + path + ": " + std::strerror(closeWhy) +
                            (cut ? "" : "; a part of the record stays at its end"));
        return false;
    }
    return true;
}

// Drops an unfinished last line and returns how many bytes went: "a\nbc" keeps 2 bytes and returns
// 2. A missing or empty file, or one that ends in a newline, returns 0; a file without a newline
// is emptied.
std::optional<std::uintmax_t> cutAfterLastNewline(const std::string& path, std::string* error) {
    FdCloser f{::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK)};
    if (f.fd < 0) {
        if (errno == ENOENT) return 0;
        setError(error, openFailure(path, "cut"));
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(f.fd, &st) != 0) {
        setError(error, "cannot read " + path + ": " + std::strerror(errno));
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        setError(error, path + " is " + std::string(kindOf(st.st_mode)) + ", not a file that can be cut");
        return std::nullopt;
    }
    // Back from the end, a block at a time, to the last newline.
    off_t end = st.st_size, keep = 0;
    char block[4096];
    while (end > 0) {
        // A file of 5000 bytes is read as 904 to 4999 first, then 0 to 903.
        const off_t from = std::max<off_t>(0, end - static_cast<off_t>(sizeof block));
        const ssize_t n = ::pread(f.fd, block, static_cast<std::size_t>(end - from), from);
        if (n < 0 && errno == EINTR) continue;
        // Reading nothing before the known end means the file was shortened meanwhile.
        if (n <= 0) {
            setError(error, "cannot read " + path + ": " + (n < 0 ? std::strerror(errno) : "it shrank"));
            return std::nullopt;
        }
        ssize_t i = n;
        while (i > 0 && block[i - 1] != '\n') --i;
        // i stands just past the newline, or at 0 if the block has none. A newline at index 10 of
        // a block read from 904 gives i = 11 and keeps 915 bytes.
        if (i > 0) {
            keep = from + i;
            break;
        }
        end = from;
    }
    if (keep == st.st_size) return 0;
    if (::ftruncate(f.fd, keep) != 0) {
        setError(error, "cannot cut " + path + ": " + std::strerror(errno));
        return std::nullopt;
    }
    return static_cast<std::uintmax_t>(st.st_size - keep);
}

// Gives nullopt for a folder or device as well as for a missing file, so 0 does mean an empty
// file.
std::optional<std::uintmax_t> fileSize(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<std::uintmax_t>(st.st_size);
}

std::optional<std::uintmax_t> freeSpace(const std::string& dir) {
    struct statvfs vfs {};
    if (::statvfs(dir.c_str(), &vfs) != 0) return std::nullopt;
    // Counts the blocks open to ordinary users, not those reserved for root. The cast comes first
    // so the product is computed in the wide type.
    std::uintmax_t free = static_cast<std::uintmax_t>(vfs.f_bavail) * vfs.f_frsize;
    // Keeps the answer in line with the simulated disk that writeAll obeys.
    if (diskBudget() >= 0) free = std::min(free, static_cast<std::uintmax_t>(diskBudget()));
    return free;
}

// The budget is shared by all writes that follow, not counted per file: with 100, a save of 60
// bytes leaves 40 for the next. 0 means full at once, and a negative value removes the fault.
void failWritesFromByte(std::int64_t bytes) {
    diskBudget() = bytes < 0 ? -1 : bytes;
}

// 0 ends the fault. appendWhole is not affected; its failures are simulated through
// failWritesFromByte.
void failNextWrites(int count) {
    failingWrites() = count;
}
void failNextRenames(int count) {
    failingRenames() = count;
}

}  // namespace platform::storage
