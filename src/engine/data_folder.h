#pragma once
// The engine's side of the data folder: where it is by default, one game at a time in it, appends
// that leave whole records behind, and the full disk that tests inject. Front ends and the engine's
// own services use these; scripts see platform/storage.h only.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::storage {

// $XDG_DATA_HOME/bravada when XDG_DATA_HOME is an absolute path (a relative one is ignored, as the
// XDG rules say), else $HOME/.local/share/bravada when HOME is an absolute path. Otherwise nullopt
// and *missing says what is missing. Never a folder others share, such as the temporary folder.
std::optional<std::string> defaultDataFolder(std::string* missing = nullptr);

// An advisory lock on a data folder, held while the object lives and released by the system when
// the process ends in any way, so a crash never leaves the folder locked. Two games on one folder
// would overwrite each other's saves: the second is refused.
class FolderLock {
  public:
    // Locks `dir`; nullopt with the reason (naming the folder, and the holder's process id when it is
    // known) when another process holds it or the lock file cannot be made. On a file system without
    // locks: a lock that holds nothing, with *error saying so (a warning to pass on).
    static std::optional<FolderLock> acquire(const std::string& dir, std::string* error = nullptr);
    FolderLock(FolderLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    FolderLock& operator=(FolderLock&& other) noexcept;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock();

    static constexpr const char* kFileName = ".bravada-lock";

  private:
    explicit FolderLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// Appends all of `bytes` to the regular file at `path` (created if need be), or nothing: a write
// that fails part way (a full disk) is cut back to where it began, so the file only ever holds
// whole records. false and *error on failure.
bool appendWhole(const std::string& path, std::string_view bytes, std::string* error = nullptr);
// Cuts what follows the last newline of the file at `path`: the torn tail of a record a dying
// process did not finish. The number of bytes cut (0 when there is no file), or nullopt and *error.
std::optional<std::uintmax_t> cutAfterLastNewline(const std::string& path, std::string* error = nullptr);
// The size of the regular file at `path`, or nullopt when there is none.
std::optional<std::uintmax_t> fileSize(const std::string& path);
// Bytes the disk holding `dir` still takes from this user; under an injected fault, what it leaves.
std::optional<std::uintmax_t> freeSpace(const std::string& dir);

// Tests: the disk fills after `bytes` more bytes are written through this layer (the write that
// crosses the mark gets what fits and then fails as a full disk does); negative lifts the fault.
void failWritesFromByte(std::int64_t bytes);
// Tests make the next writes fail as a full disk would (count < 0: every write until reset).
void failNextWrites(int count);
// Tests make the next renames fail as a read-only folder would (count < 0: every one until reset).
void failNextRenames(int count);

}  // namespace platform::storage
