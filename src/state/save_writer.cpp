#include "state/save_writer.h"

#include "platform/log.h"
#include "platform/storage.h"

namespace StandardAssets {

bool SaveWriter::Write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::string error;
    // Written beside the old file and renamed over it: a failed write leaves the old save whole.
    if (!platform::storage::writeFileAtomic(path, bytes, &error)) {
        if (failedSaves++ == 0)
            platform::log::error("SA: the game could not be saved: " + error +
                                 "; every later save point tries again, and the log says when one succeeds");
        return false;
    }
    if (failedSaves > 0)
        platform::log::info("SA: the game is saved again, after " + std::to_string(failedSaves) +
                            (failedSaves == 1 ? " failed save" : " failed saves"));
    failedSaves = 0;
    return true;
}

}  // namespace StandardAssets
