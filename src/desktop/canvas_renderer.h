#pragma once
// Draws the interface canvas: images as rounded rectangles (filled by their fill amount, with their
// sprite drawn in code), raw images with their texture, text in the system font, drop shadows,
// group alpha and mask clipping. World-space canvases draw inside each camera's pass; the others
// on top of everything.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "desktop/gl.h"
#include "desktop/gl_program.h"
#include "desktop/gpu_resources.h"
#include "desktop/stream_buffer.h"
#include "desktop/text_rasterizer.h"
#include "engine/draw_data.h"
#include "platform/canvas.h"

namespace bravada::desktop {

class CanvasRenderer {
  public:
    CanvasRenderer(GpuResources& resources, TextRasterizer& text);
    CanvasRenderer(const CanvasRenderer&) = delete;
    CanvasRenderer& operator=(const CanvasRenderer&) = delete;
    ~CanvasRenderer();

    bool init(std::string* error);
    void release();

    // Takes this frame's draw list from the engine and prepares every element's quads (one upload).
    void beginFrame();
    // World-space canvases seen by this camera (inside its pass, depth-tested).
    void drawWorld(const platform::Camera& camera, const platform::Matrix4x4& viewProj);
    // Overlay and camera canvases, in screen pixels.
    void drawScreen(int width, int height);
    int drawnItems() const { return drawn_; }

    // The GL texture of a sprite by name; 0 for names drawn as plain rectangles.
    GLuint sprite(const std::string& name);

  private:
    struct Vertex {
        platform::Vector3 pos;
        platform::Vector2 local;
        platform::Vector2 uv;
        platform::Vector4 color;
        platform::Vector4 shape;
        platform::Vector4 radii;
        platform::Vector4 fill;
    };
    struct Command {
        bool world;
        int layer;         // of the canvas (world-space canvases are drawn for cameras that see it)
        unsigned variant;  // program variant: mode, rounded, fill
        GLuint texture;
        bool scissor;
        platform::Rect clip;
        platform::Vector4 clipRadii;  // the mask's shape (variant kShapedClip), screen pixels
        platform::Vector2 clipSoftness;
        std::uint32_t firstQuad, quads;
    };
    struct Frame {
        platform::Vector3 ll, ex,
            ey;  // corner of the local rect and the size of one local unit along x and y
        platform::Rect rect;
        bool world;
        bool axisAligned;
    };
    struct TextEntry {
        std::string text;
        int fontSize = 0, minSize = 0, maxSize = 0;
        platform::FontStyle style{};
        platform::TextAnchor alignment{};
        float lineSpacing = 0.f, width = 0.f, height = 0.f, scale = 0.f;
        bool bestFit = false, wrap = false, truncate = false;
        GLuint texture = 0;
        int texWidth = 0, texHeight = 0;
        std::int64_t lastUsed = 0;
    };

    void prepareItem(const platform::UIDrawItem& item);
    void execute(bool world, int cullingMask);
    void drawImage(const platform::UIDrawItem& item, const Frame& f, bool raw);
    void drawText(const platform::UIDrawItem& item, const Frame& f);
    TextEntry* textFor(const platform::Text& t, const platform::Rect& r, float rasterScale);
    void quad(const Frame& f, const platform::Rect& r, const platform::Vector2& uv0,
              const platform::Vector2& uv1, const platform::Vector4& color, int mode, bool rounded,
              const platform::Vector4& radii, const platform::Vector4& fill, const platform::Vector3& offset,
              GLuint texture);

    GpuResources& res_;
    TextRasterizer& text_;
    ProgramVariants programs_;
    StreamBuffer stream_;
    GLuint vao_ = 0;
    std::vector<platform::UIDrawItem> items_;
    std::vector<Vertex> vertices_;
    std::vector<Command> commands_;
    std::vector<const platform::Shadow*> shadows_;
    // The element being prepared.
    bool itemWorld_ = false, itemScissor_ = false, itemShapedClip_ = false;
    platform::Vector4 itemClipRadii_{0.f};
    platform::Vector2 itemClipSoftness_{0.f};
    int itemLayer_ = 0;
    platform::Rect itemClip_{};
    std::uint64_t passId_ = 0;
    int drawn_ = 0;
    std::int64_t frame_ = 0;
    std::unordered_map<std::string, GLuint> sprites_;
    std::unordered_map<std::uint64_t, TextEntry> texts_;
    TextBlock block_;
    std::vector<std::uint8_t> pixels_;
};

}  // namespace bravada::desktop
