#pragma once
// Helpers shared by tests: a scratch content folder and a log capture.
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/setup.h"
#include "platform/log.h"
#include "platform/resources.h"

namespace testing_support {

// A new, empty folder in the temporary folder. Made by mkdtemp, so never one that an earlier run,
// killed before it cleaned up, left under a process id the system has since given to this one.
inline std::filesystem::path freshTempDir(const std::string& prefix) {
    std::string path = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!::mkdtemp(path.data()))
        throw std::runtime_error("cannot make a temporary folder " + path + ": " + std::strerror(errno));
    return path;
}

// Points the content loader at a fresh temporary folder for the lifetime of the object.
class ScratchContent {
  public:
    ScratchContent() {
        dir_ = freshTempDir("bravada-content");
        previous_ = platform::resources::contentRoot();
        platform::resources::setContentRoot(dir_.string());
    }
    ~ScratchContent() {
        platform::resources::setContentRoot(previous_);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    void write(const std::string& resourcePath, const std::string& json) const {
        auto p = dir_ / (resourcePath + ".json");
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << json;
    }
    const std::filesystem::path& dir() const { return dir_; }

  private:
    std::filesystem::path dir_;
    std::string previous_;
};

// Collects every log line written while it lives.
class LogCapture {
  public:
    LogCapture() {
        id_ = platform::log::addObserver([this](platform::LogLevel l, std::string_view s) {
            lines.push_back({l, std::string(s)});
        });
    }
    ~LogCapture() { platform::log::removeObserver(id_); }
    bool contains(std::string_view text) const {
        for (auto& l : lines)
            if (l.second.find(text) != std::string::npos) return true;
        return false;
    }
    std::vector<std::pair<platform::LogLevel, std::string>> lines;

  private:
    int id_;
};

}  // namespace testing_support
