#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/content.h"

namespace platform::content {

ContentLookup findContentRoot() {
    namespace fs = std::filesystem;
    ContentLookup out;
    if (const char* env = std::getenv("BRAVADA_CONTENT"); env && *env) {
        out.tried.push_back(env);
        out.found = env;  // named on purpose: used as it stands, and reported if it is not a folder
        return out;
    }
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return out;
    // Installed, the content sits in the data folder beside the binaries' folder; built or
    // unpacked, in a folder beside the executable.
    for (const fs::path& candidate :
         {exe.parent_path() / BRAVADA_CONTENT_FROM_BINDIR, exe.parent_path() / "content"}) {
        const fs::path p = candidate.lexically_normal();
        out.tried.push_back(p.string());
        if (fs::is_directory(p, ec)) {
            out.found = p.string();
            break;
        }
    }
    return out;
}

}  // namespace platform::content
