#pragma once
// Screen captures: the engine's capture (the developer screenshot key) and --screenshot name files
// for the next drawn frame; after the frame is drawn, and before it is shown, they are written as PNGs.
#include <cstdint>
#include <string>
#include <vector>

namespace bravada::desktop {

class FrameRenderer;

class FrameCapture {
  public:
    FrameCapture() = default;
    FrameCapture(const FrameCapture&) = delete;
    FrameCapture& operator=(const FrameCapture&) = delete;
    // Takes the engine's screen capture while it lives.
    void install();
    ~FrameCapture();

    void request(std::string path) { paths_.push_back(std::move(path)); }
    bool pending() const { return !paths_.empty(); }
    // Writes every waiting capture from the frame just drawn; false if any could not be written
    // (each failure is logged with its reason).
    bool writePending(const FrameRenderer& renderer, int width, int height);

  private:
    std::vector<std::string> paths_;
    std::vector<std::uint8_t> pixels_;
    bool installed_ = false;
};

}  // namespace bravada::desktop
