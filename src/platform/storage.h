#pragma once
// The persistent data folder and whole-file access to it.
//
// storage.h: what a script may ask
//   persistentDataPath()          the writable folder (--data-dir, else the XDG data folder)
//   readFile(path, &error, limit) whole regular file up to `limit` bytes, or nullopt and why
//   writeFileAtomic(path, bytes)  all or nothing: a reader sees the old or the new content
//   exists, createDirectories, renameFile   as named; false and *error on failure
// Main thread only; every call touches the disk at once (save at game moments, not per frame).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::storage {

// The per-application writable folder, without a trailing separator. Set from --data-dir;
// otherwise $XDG_DATA_HOME/bravada or ~/.local/share/bravada (absolute paths only), and empty when
// neither is set, in which case the front end refuses to start. Created on first use.
const std::string& persistentDataPath();
// Creates the folder if need be and proves it writable with a scratch file; false with the reason
// naming the folder. The front end checks the data folder this way before the game starts.
bool prepareFolder(const std::string& dir, std::string* error = nullptr);

bool exists(const std::string& path);
// Whole file, or nullopt with the reason in *error. Only regular files are read (a folder, pipe or
// device at the path is refused without blocking), and one larger than `limit` bytes is refused
// without being read.
constexpr std::size_t kDefaultReadLimit = 64u << 20;
std::optional<std::vector<std::uint8_t>> readFile(const std::string& path, std::string* error = nullptr,
                                                  std::size_t limit = kDefaultReadLimit);
// Writes a temporary file in the same folder and renames it over `path`, so readers only ever see
// the old or the new content, even if the process dies mid-write. There is no fsync: saves come at
// game moments and a flush costs milliseconds; the usual file systems commit a replace-by-rename
// with its data. On failure the old file is untouched and *error says why.
bool writeFileAtomic(const std::string& path, const std::vector<std::uint8_t>& bytes,
                     std::string* error = nullptr);
bool writeFileAtomic(const std::string& path, const std::string& text, std::string* error = nullptr);
bool createDirectories(const std::string& path, std::string* error = nullptr);
bool renameFile(const std::string& from, const std::string& to, std::string* error = nullptr);

}  // namespace platform::storage
