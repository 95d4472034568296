#pragma once
// Writes the save file, and tells a failing save once rather than at every save point: a full disk
// fails them all, and one line says so as well as a hundred. Every save point writes the whole
// snapshot, so the next one is the retry; the first that succeeds again says so too.
#include <cstdint>
#include <string>
#include <vector>

namespace StandardAssets {

class SaveWriter {
  public:
    // Replaces the file at `path` with `bytes` (all or nothing); false when it could not.
    static bool Write(const std::string& path, const std::vector<std::uint8_t>& bytes);
    // Saves that failed since the last one that succeeded.
    static int FailedSaves() { return failedSaves; }

  private:
    static inline int failedSaves = 0;
};

}  // namespace StandardAssets
