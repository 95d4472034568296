#pragma once
// Everything a frame draws, in order: each camera's world (with its world-space canvases), then
// the screen canvases on top. Needs a current OpenGL 3.3 context.
#include <cstdint>
#include <string>
#include <vector>

#include "desktop/advert_overlay.h"
#include "desktop/canvas_renderer.h"
#include "desktop/gpu_resources.h"
#include "desktop/scene_renderer.h"
#include "desktop/text_rasterizer.h"

namespace bravada::desktop {

class FrameRenderer {
  public:
    FrameRenderer() = default;
    FrameRenderer(const FrameRenderer&) = delete;
    FrameRenderer& operator=(const FrameRenderer&) = delete;
    ~FrameRenderer();

    bool init(std::string* error);
    void release();

    // Draws the current world's render data into the bound framebuffer of this size, and over it
    // the simulated network's advert and banner.
    void draw(int width, int height);
    // The pixels just drawn (before the buffers are swapped), RGBA rows from the bottom up, opaque.
    bool readPixels(int width, int height, std::vector<std::uint8_t>& rgba) const;

    const SceneStats& sceneStats() const { return scene_.stats(); }
    // Samples per pixel of the last frame: the quality settings' anti-aliasing on hardware GL, 1 on a
    // software renderer (there it would cost the frame rate) and in the browser (whose canvas has
    // its own setting).
    int samples() const { return samples_; }
    // Tests only: multisample with this many samples whatever the renderer (0: as the settings say).
    void forceSamples(int samples) { forcedSamples_ = samples; }
    int canvasItems() const { return canvas_.drawnItems(); }
    bool textAvailable() const { return text_.ready(); }

  private:
    GpuResources resources_;
    TextRasterizer text_;
    SceneRenderer scene_{resources_, text_};
    CanvasRenderer canvas_{resources_, text_};
    AdvertOverlay adverts_;  // over everything: the simulated network's adverts
    SceneRenderer::WorldOverlay overlay_;
    std::int64_t frames_ = 0;
    bool ready_ = false;
    // The multisampled framebuffer the frame is drawn into, resolved into the window's at the end.
    bool prepareMultisample(int width, int height);
    void releaseMultisample();
    void deleteMultisample();
    GLuint msFbo_ = 0, msColor_ = 0, msDepth_ = 0;
    int msWidth_ = 0, msHeight_ = 0, msSamples_ = 0;
    int samples_ = 1, forcedSamples_ = 0;
};

}  // namespace bravada::desktop
