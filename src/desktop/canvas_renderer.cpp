/*
 * Turns the engine's list of interface elements into batched quads and draws them with OpenGL.
 * beginFrame() has to come first in a frame: it prepares the items, groups neighbouring quads of
 * equal state into commands and uploads the vertices once. drawWorld() then replays the
 * world-space commands for one camera and drawScreen() the others, both through execute(). The
 * item... members carry the current element's canvas and clip state from prepareItem() to quad().
 * Sprite textures are kept until release(), while text textures are dropped after a spell without
 * use.
 */
#include "desktop/canvas_renderer.h"

#include <algorithm>
#include <cmath>

#include "desktop/shaders.h"
#include "desktop/sprite_art.h"
#include "engine/draw_data.h"

namespace bravada::desktop {

using namespace platform;

namespace {
// The mode takes the two lowest bits of a program variant, so the flags start at 4. A textured
// image with rounded corners is 1 | 4 = 5.
constexpr int kModeColor = 0, kModeTexture = 1, kModeCoverage = 2;
constexpr unsigned kRounded = 4, kFill = 8, kShapedClip = 16;
constexpr std::size_t kMaxQuads = GpuResources::kQuadIndexQuads;
constexpr int kSpriteSize = 256;

// Variant 13 is 8 + 4 + 1 and gives MODE 1, ROUNDED and FILL.
std::string uiDefines(unsigned k) {
    std::string d = "#define MODE " + std::to_string(k & 3u) + "\n";
    if (k & kRounded) d += "#define ROUNDED 1\n";
    if (k & kFill) d += "#define FILL 1\n";
    if (k & kShapedClip) d += "#define CLIP 1\n";
    return d;
}
// The generation is part of the key, so an object that takes over an index under a new generation
// does not inherit the old one's cached text.
std::uint64_t handleKey(const Object* o) {
    Handle h = o->handle();
    return (static_cast<std::uint64_t>(h.index) << 32) | h.generation;
}
// Layers outside 0 to 31 pass for any mask, which also keeps the shift in range. Mask 5 shows
// layers 0 and 2 but not 1.
bool inMask(int mask, int layer) {
    return layer < 0 || layer > 31 || ((static_cast<unsigned>(mask) >> layer) & 1u);
}
// Anchors count row by row from the top left, three to a row: value 5 is column 2, row 1, so
// right-aligned at middle height.
int column(TextAnchor a) {
    return static_cast<int>(a) % 3;
}
int row(TextAnchor a) {
    return static_cast<int>(a) / 3;
}
}  // namespace

CanvasRenderer::CanvasRenderer(GpuResources& resources, TextRasterizer& text)
    : res_(resources),
      text_(text),
      programs_("interface", shaders::kUiVertex, shaders::kUiFragment, uiDefines) {}

CanvasRenderer::~CanvasRenderer() {
    release();
}

bool CanvasRenderer::init(std::string* error) {
    // Tries the textured variant with all three flags set, so a failure there ends start-up with a
    // message before any buffer or vertex array exists.
    if (!programs_.check(kModeTexture | kRounded | kFill | kShapedClip, error)) return false;
    stream_.init(res_.softwareRenderer() ? 1 : StreamBuffer::kRing);
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    // The index buffer binding is stored in the bound vertex array. execute() binds nothing but
    // vao_, so this has to happen between the two binds.
    res_.quadIndices();
    glBindVertexArray(0);
    items_.reserve(512);
    vertices_.reserve(4096);
    commands_.reserve(256);
    return true;
}

// The destructor calls this too, so the maps are emptied and vao_ is zeroed to keep names from
// being deleted twice. The GL context must still be current.
void CanvasRenderer::release() {
    for (auto& [k, t] : sprites_)
        if (t) glDeleteTextures(1, &t);
    sprites_.clear();
    for (auto& [k, e] : texts_)
        if (e.texture) glDeleteTextures(1, &e.texture);
    texts_.clear();
    stream_.release();
    if (vao_) glDeleteVertexArrays(1, &vao_);
    vao_ = 0;
    programs_.release();
}

GLuint CanvasRenderer::sprite(const std::string& name) {
    if (name.empty()) return 0;
    auto it = sprites_.find(name);
    if (it != sprites_.end()) return it->second;
    GLuint tex = 0;
    if (SpriteArt::render(name, kSpriteSize, pixels_))
        tex = GpuResources::makeTexture(kSpriteSize, kSpriteSize, pixels_.data(), true, true);
    // A name without art is stored as 0 as well, so rendering is tried once per name and not once
    // per frame.
    sprites_.emplace(name, tex);
    return tex;
}

void CanvasRenderer::beginFrame() {
    ++frame_;
    drawn_ = 0;
    ui::collectDrawList(items_);
    vertices_.clear();
    commands_.clear();
    for (const UIDrawItem& it : items_) prepareItem(it);
    // Every 120 frames, texts unused for more than 120 frames lose their texture. One last drawn
    // in frame 100 survives the sweep at 120 (age 20) and goes at 240 (age 140). Texts prepared
    // just now have age 0, so no queued command loses its texture.
    if (frame_ % 120 == 0) {
        for (auto it = texts_.begin(); it != texts_.end();) {
            if (frame_ - it->second.lastUsed > 120) {
                if (it->second.texture) glDeleteTextures(1, &it->second.texture);
                it = texts_.erase(it);
            } else {
                ++it;
            }
        }
    }
    // quad() adds vertices and commands together, so without vertices there are no commands either
    // and the draw calls find nothing to do.
    if (vertices_.empty()) return;
    glBindVertexArray(vao_);
    stream_.upload(vertices_.data(), vertices_.size() * sizeof(Vertex));
    const GLsizei stride = sizeof(Vertex);
    // glVertexAttribPointer records the buffer bound at that moment, so the pointers are set again
    // after each upload. The indices here must match the inputs of the vertex shader.
    auto attr = [&](GLuint i, GLint n, std::size_t off) {
        glEnableVertexAttribArray(i);
        glVertexAttribPointer(i, n, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(off));
    };
    attr(0, 3, offsetof(Vertex, pos));
    attr(1, 2, offsetof(Vertex, local));
    attr(2, 2, offsetof(Vertex, uv));
    attr(3, 4, offsetof(Vertex, color));
    attr(4, 4, offsetof(Vertex, shape));
    attr(5, 4, offsetof(Vertex, radii));
    attr(6, 4, offsetof(Vertex, fill));
    glBindVertexArray(0);
}

// Replays the matching commands in the order they were prepared, so later elements blend over
// earlier ones. The callers must already have set the matrix and texture unit on the programs, and
// the depth and blend state.
void CanvasRenderer::execute(bool world, int cullingMask) {
    ++passId_;
    glBindVertexArray(vao_);
    // Starting from 0 makes the first textured command bind its texture, whatever an earlier pass
    // left bound.
    GLuint bound = 0;
    bool scissor = false;
    // Brings GL in line with the local scissor flag, which tracks the state from here on to avoid
    // needless switches.
    glDisable(GL_SCISSOR_TEST);
    for (const Command& c : commands_) {
        if (c.world != world || (world && !inMask(cullingMask, c.layer))) continue;
        GlProgram* p = programs_.get(c.variant);
        if (!p) continue;
        p->use();
        if (c.texture && c.texture != bound) {
            glBindTexture(GL_TEXTURE_2D, c.texture);
            bound = c.texture;
        }
        if (c.scissor != scissor) {
            scissor = c.scissor;
            if (scissor)
                glEnable(GL_SCISSOR_TEST);
            else
                glDisable(GL_SCISSOR_TEST);
        }
        if (scissor) {
            // Rounds outwards so that partly covered pixels stay inside: a clip from 10.4 to 20.2
            // becomes 10 to 21, a width of 11. The sizes are held at 0 or more because glScissor
            // rejects negative ones.
            const int x0 = static_cast<int>(std::floor(c.clip.x)),
                      y0 = static_cast<int>(std::floor(c.clip.y));
            const int x1 = static_cast<int>(std::ceil(c.clip.xMax())),
                      y1 = static_cast<int>(std::ceil(c.clip.yMax()));
            glScissor(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
        }
        if (c.variant & kShapedClip) {
            // The shader gets the mask as centre and half size, the same form quad() uses for an
            // element's own shape.
            const Vector2 centre = c.clip.center();
            glUniform4f(p->uniform("uClipBox"), centre.x, centre.y, c.clip.width * 0.5f,
                        c.clip.height * 0.5f);
            glUniform4f(p->uniform("uClipRadii"), c.clipRadii.x, c.clipRadii.y, c.clipRadii.z, c.clipRadii.w);
            glUniform2f(p->uniform("uClipSoftness"), c.clipSoftness.x, c.clipSoftness.y);
        }
        // Each quad has six 32-bit indices and the offset is in bytes, so a command starting at
        // quad 10 begins at 10 * 6 * 4 = 240.
        glDrawElements(
            GL_TRIANGLES, static_cast<GLsizei>(c.quads * 6), GL_UNSIGNED_INT,
            reinterpret_cast<void*>(static_cast<std::size_t>(c.firstQuad) * 6 * sizeof(std::uint32_t)));
    }
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
}

void CanvasRenderer::drawWorld(const Camera& camera, const Matrix4x4& viewProj) {
    bool any = false;
    // A camera that sees none of the world canvases returns here with the GL state untouched.
    for (const Command& c : commands_) any = any || (c.world && inMask(camera.cullingMask, c.layer));
    if (!any) return;
    // Every variant this pass uses gets the camera's matrix.
    for (const Command& c : commands_)
        if (c.world)
            if (GlProgram* p = programs_.get(c.variant)) {
                // Uniforms belong to the program in use, so each variant has to be made current
                // before its values are set.
                p->use();
                glUniformMatrix4fv(p->uniform("uViewProj"), 1, GL_FALSE, &viewProj[0][0]);
                glUniform1i(p->uniform("uTex"), 0);
            }
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // The quads are tested against the scene's depth but write none, so blended elements in one
    // plane do not block each other. Unlike drawScreen(), this pass leaves its blend and depth
    // settings in place when it returns.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that coverage adds up in the target: 0.5 over 0.5 gives 0.5 +
    // 0.5 * 0.5 = 0.75, where the colour factors would give 0.5.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    execute(true, camera.cullingMask);
}

void CanvasRenderer::drawScreen(int width, int height) {
    // One unit is one pixel, with the origin at the bottom left and y pointing up.
    const Matrix4x4 ortho =
        glm::ortho(0.f, static_cast<float>(width), 0.f, static_cast<float>(height), -1.f, 1.f);
    for (const Command& c : commands_)
        if (!c.world)
            if (GlProgram* p = programs_.get(c.variant)) {
                p->use();
                glUniformMatrix4fv(p->uniform("uViewProj"), 1, GL_FALSE, &ortho[0][0]);
                glUniform1i(p->uniform("uTex"), 0);
            }
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    execute(false, -1);
    glDisable(GL_BLEND);
    // Depth writes must be on again before the next depth clear, because glClear obeys the depth
    // mask.
    glDepthMask(GL_TRUE);
}

// Appends one quad and extends the last command if its state matches, or else starts a new one. No
// command before the last is considered, since joining an earlier one would change the painting
// order. Three plain rectangles in a row under the same canvas and clip thus become one draw call.
void CanvasRenderer::quad(const Frame& f, const Rect& r, const Vector2& uv0, const Vector2& uv1,
                          const Vector4& color, int mode, bool rounded, const Vector4& radii,
                          const Vector4& fill, const Vector3& offset, GLuint texture) {
    const auto first = static_cast<std::uint32_t>(vertices_.size() / 4);
    // The shared index buffer reaches no further than this, so quads beyond the limit are dropped
    // for the frame.
    if (first >= kMaxQuads) return;
    const unsigned variant = static_cast<unsigned>(mode) | (rounded ? kRounded : 0u) |
                             (fill.x >= 0.f ? kFill : 0u) | (itemShapedClip_ ? kShapedClip : 0u);
    const GLuint tex = mode == kModeColor ? 0 : texture;
    Command* last = commands_.empty() ? nullptr : &commands_.back();
    // Clip values are compared only where they are in use, so unclipped elements with different
    // clip rectangles can still share a command.
    if (last && last->world == itemWorld_ && last->layer == itemLayer_ && last->variant == variant &&
        (tex == 0 || last->texture == tex) && last->scissor == itemScissor_ &&
        (!itemScissor_ || last->clip == itemClip_) &&
        (!itemShapedClip_ ||
         (last->clipRadii == itemClipRadii_ && last->clipSoftness == itemClipSoftness_)) &&
        last->firstQuad + last->quads == first) {
        ++last->quads;
        if (tex) last->texture = tex;
    } else {
        commands_.push_back({itemWorld_, itemLayer_, variant, tex, itemScissor_, itemClip_, itemClipRadii_,
                             itemClipSoftness_, first, 1});
    }
    const Vector2 c = r.center();
    const Vector4 shape(r.width * 0.5f, r.height * 0.5f, 0.f, 0.f);
    // Positions are measured from the corner of the element's whole rectangle, because r may be a
    // smaller part of it, such as a text block. With rect.x = -50 and ex = (2, 0, 0), x = -40
    // lands 20 to the right of ll.
    auto at = [&](float x, float y) {
        Vector3 p = f.ll + f.ex * (x - f.rect.x) + f.ey * (y - f.rect.y) + offset;
        if (!f.world) p.z = 0.f;
        return p;
    };
    // The corners run bottom left, top left, top right, bottom right, which is also the order of
    // item.corners. The shared index pattern relies on it, and the uv arrays follow the same
    // order.
    const float xs[4] = {r.x, r.x, r.xMax(), r.xMax()};
    const float ys[4] = {r.y, r.yMax(), r.yMax(), r.y};
    const float us[4] = {uv0.x, uv0.x, uv1.x, uv1.x};
    const float vs[4] = {uv0.y, uv1.y, uv1.y, uv0.y};
    for (int i = 0; i < 4; ++i)
        vertices_.push_back(
            {at(xs[i], ys[i]), {xs[i] - c.x, ys[i] - c.y}, {us[i], vs[i]}, color, shape, radii, fill});
}

// Stores the element's canvas and clip state in the item... members, which quad() reads, and then
// picks the drawing method. Graphics that are neither text nor image draw nothing.
void CanvasRenderer::prepareItem(const UIDrawItem& item) {
    const Graphic* g = item.graphic;
    if (!g || !item.canvas || item.alpha <= 0.f) return;
    const Rect& r = item.localRect;
    // Written as a negated test so that NaN is refused too; ex and ey below divide by these sizes.
    if (!(r.width > 0.f) || !(r.height > 0.f)) return;
    itemWorld_ = !item.canvas->isScreenSpace();
    itemLayer_ = item.canvas->gameObject() ? item.canvas->gameObject()->layer() : 0;
    // The scissor box is in window pixels, so clipping is limited to screen-space canvases. The
    // shaped clip depends on this flag as well.
    itemScissor_ = !itemWorld_ && item.clipped;
    itemClip_ = item.clipRect;
    // A rounded or soft-edged mask clips per pixel as well (the button's shine inside its shape).
    itemClipRadii_ = item.clipRadii;
    itemClipSoftness_ = item.clipSoftness;
    itemShapedClip_ = itemScissor_ && (item.clipRadii != Vector4(0.f) || item.clipSoftness != Vector2(0.f));
    Frame f;
    f.rect = r;
    f.world = itemWorld_;
    f.ll = item.corners[0];
    // Corner 3 lies along x and corner 1 along y. A rectangle 100 units wide whose corner 3 is 200
    // pixels right of corner 0 gives ex = (2, 0, 0).
    f.ex = (item.corners[3] - item.corners[0]) / r.width;
    f.ey = (item.corners[1] - item.corners[0]) / r.height;
    // True for a screen element that is neither turned nor mirrored. Images then need no edge
    // smoothing unless rounded, and text may snap to pixels.
    f.axisAligned =
        !f.world && std::fabs(f.ex.y) < 1e-4f && std::fabs(f.ey.x) < 1e-4f && f.ex.x > 0.f && f.ey.y > 0.f;
    if (dynamic_cast<const Text*>(g))
        drawText(item, f);
    else if (dynamic_cast<const RawImage*>(g))
        drawImage(item, f, true);
    else if (dynamic_cast<const Image*>(g))
        drawImage(item, f, false);
}

void CanvasRenderer::drawImage(const UIDrawItem& item, const Frame& f, bool raw) {
    const Graphic& g = *item.graphic;
    Rect r = item.localRect;
    GLuint tex = 0;
    Vector2 uv0(0.f), uv1(1.f);
    // A negative first component means no partial fill; quad() tests it to choose the variant.
    Vector4 fill(-1.f, 0.f, 1.f, 1.f);
    if (raw) {
        const auto& ri = static_cast<const RawImage&>(g);
        tex = res_.texture(ri.texture);
        uv0 = Vector2(ri.uvRect.x, ri.uvRect.y);
        uv1 = uv0 + Vector2(ri.uvRect.z, ri.uvRect.w);
    } else {
        const auto& im = static_cast<const Image&>(g);
        tex = sprite(im.sprite.name);
        if (tex && im.preserveAspect) {  // the drawn sprites are square
            const float s = std::min(r.width, r.height);
            // Centres the square: in a 200 by 100 rectangle s is 100 and the left edge moves in by
            // 50.
            r = {r.x + (r.width - s) * 0.5f, r.y + (r.height - s) * 0.5f, s, s};
        }
        // A full image keeps the cheaper variant without fill, and an empty one returns before its
        // shadows are queued.
        if (im.type == ImageType::Filled && im.fillAmount() < 1.f) {
            if (im.fillAmount() <= 0.f) return;
            fill = Vector4(static_cast<float>(im.fillMethod), static_cast<float>(im.fillOrigin),
                           im.fillAmount(), im.fillClockwise ? 1.f : 0.f);
        }
    }
    // Rounding: top-left, top-right, bottom-right, bottom-left, at most half the shorter side.
    Vector4 radii = cornerRadiiOf(g.gameObject());
    const float most = std::min(r.width, r.height) * 0.5f;
    // A 100 by 40 rectangle allows a radius of 20 at most, so 30 is cut to 20 and opposite corners
    // cannot overlap.
    radii = glm::clamp(radii, Vector4(0.f), Vector4(most));
    // Edges are smoothed where they need it: rounded corners, or a rectangle turned off the pixel grid.
    const bool rounded = radii != Vector4(0.f) || !f.axisAligned;
    // A sprite name without a texture falls back to a rectangle in the graphic's colour.
    const int mode = tex ? kModeTexture : kModeColor;
    const float a = item.alpha;
    ++drawn_;
    ui::shadowsOf(g.gameObject(), shadows_);
    // Only the direction is wanted here, as item.scale is applied to the offset later. Normalizing
    // a zero vector would give NaN, hence the fallback axes.
    const Vector3 dirX = glm::length(f.ex) > 0.f ? glm::normalize(f.ex) : Vector3(1, 0, 0);
    const Vector3 dirY = glm::length(f.ey) > 0.f ? glm::normalize(f.ey) : Vector3(0, 1, 0);
    // Shadows are queued ahead of the graphic and so end up beneath it. At scale 1.5 a distance of
    // (2, -2) moves one 3 pixels right and 3 down on an unturned screen element.
    for (const Shadow* s : shadows_) {
        const Color& c = s->effectColor;
        const float alpha = c.a * (s->useGraphicAlpha ? g.color.a : 1.f) * a;
        if (alpha <= 0.f) continue;
        const Vector3 off = (dirX * s->effectDistance.x + dirY * s->effectDistance.y) * item.scale;
        quad(f, r, uv0, uv1, Vector4(c.r, c.g, c.b, alpha), mode, rounded, radii, fill, off, tex);
    }
    const Color& c = g.color;
    // Tested after the shadows, because one that ignores the graphic's alpha still shows under a
    // transparent graphic.
    if (c.a * a <= 0.f) return;
    quad(f, r, uv0, uv1, Vector4(c.r, c.g, c.b, c.a * a), mode, rounded, radii, fill, Vector3(0.f), tex);
}

// Returns the cached entry of this Text and rasterizes again when something that shapes the glyphs
// has changed. The pointer stays valid while other texts are added, since unordered_map does not
// move its elements.
CanvasRenderer::TextEntry* CanvasRenderer::textFor(const Text& t, const Rect& r, float rs) {
    TextEntry& e = texts_[handleKey(&t)];
    e.lastUsed = frame_;
    const bool wrap = t.horizontalOverflow == HorizontalWrapMode::Wrap;
    const bool truncate = t.verticalOverflow == VerticalWrapMode::Truncate;
    // Colour is left out because the texture holds coverage alone and quad() supplies the colour.
    // Scale is judged separately below: a texture made at 1.5 serves wanted scales from 1.0 up to
    // about 1.5.
    const bool same = e.text == t.text && e.fontSize == t.fontSize && e.style == t.fontStyle &&
                      e.alignment == t.alignment && e.lineSpacing == t.lineSpacing &&
                      e.bestFit == t.resizeTextForBestFit && e.minSize == t.resizeTextMinSize &&
                      e.maxSize == t.resizeTextMaxSize && e.wrap == wrap && e.truncate == truncate &&
                      std::fabs(e.width - r.width) < 0.01f && std::fabs(e.height - r.height) < 0.01f;
    // A text shrinking (a closing popup) keeps the texture it has until it is much smaller.
    if (same && e.scale > 0.f && e.scale >= rs * 0.999f && e.scale <= rs * 1.5f) return &e;
    e.text = t.text;
    e.fontSize = t.fontSize;
    e.style = t.fontStyle;
    e.alignment = t.alignment;
    e.lineSpacing = t.lineSpacing;
    e.bestFit = t.resizeTextForBestFit;
    e.minSize = t.resizeTextMinSize;
    e.maxSize = t.resizeTextMaxSize;
    e.wrap = wrap;
    e.truncate = truncate;
    e.width = r.width;
    e.height = r.height;
    e.scale = rs;
    if (e.texture) glDeleteTextures(1, &e.texture);
    // If rendering yields nothing, the entry stays at 0 and drawText() skips it. The fields above
    // already match by then, so the attempt is not repeated until the text or its scale changes.
    e.texture = 0;
    e.texWidth = e.texHeight = 0;
    TextStyle st;
    st.style = t.fontStyle;
    st.lineSpacing = t.lineSpacing;
    st.align = column(t.alignment);
    st.wrapWidth = wrap ? r.width * rs : 0.f;
    int size = t.fontSize;
    if (t.resizeTextForBestFit)
        size = text_.bestFit(t.text, st, t.resizeTextMinSize, t.resizeTextMaxSize, rs, r.width * rs,
                             r.height * rs);
    // Font size 14 at scale 1.5 becomes 21 pixels; tiny scales still ask for at least 1.
    st.pixelSize = std::max(1, static_cast<int>(std::lround(static_cast<float>(size) * rs)));
    st.maxHeight = truncate ? r.height * rs : 0.f;
    if (text_.render(t.text, st, block_) && block_.width > 0) {
        e.texture = GpuResources::makeAlphaTexture(block_.width, block_.height, block_.alpha.data(), false);
        e.texWidth = block_.width;
        e.texHeight = block_.height;
    }
    return &e;
}

void CanvasRenderer::drawText(const UIDrawItem& item, const Frame& f) {
    const auto& t = static_cast<const Text&>(*item.graphic);
    if (t.text.empty() || !text_.ready()) return;
    const Rect& r = item.localRect;
    // Screen text is drawn at its size in pixels; world-space text at one pixel per canvas unit.
    const float rs = f.world ? 1.f : std::max(item.scale, 1e-3f);
    TextEntry* e = textFor(t, r, rs);
    if (!e || !e->texture) return;
    // Converts texture pixels back to local units with the scale the texture was made at, which
    // may differ from rs: 300 pixels at 1.5 are 200 units.
    const float bw = static_cast<float>(e->texWidth) / e->scale,
                bh = static_cast<float>(e->texHeight) / e->scale;
    const int col = column(t.alignment), rw = row(t.alignment);
    // A block wider than its rectangle sticks out according to its alignment: 140 units centred in
    // 100 start at -20 and overhang by 20 on both sides.
    float x = col == 0 ? r.x : (col == 1 ? r.x + (r.width - bw) * 0.5f : r.xMax() - bw);
    float y = rw == 0 ? r.yMax() - bh : (rw == 1 ? r.y + (r.height - bh) * 0.5f : r.y);
    Vector3 snap(0.f);
    // Snapping makes sense only while one texel covers one pixel, so a reused texture of another
    // scale is left where it falls. A corner at 10.3 is shifted by -0.3.
    if (f.axisAligned && std::fabs(e->scale - rs) < 1e-4f) {
        // Whole pixels keep the glyphs as sharp as they were drawn.
        Vector3 p = f.ll + f.ex * (x - r.x) + f.ey * (y - r.y);
        snap = Vector3(std::round(p.x) - p.x, std::round(p.y) - p.y, 0.f);
    }
    const Rect block{x, y, bw, bh};
    const Vector4 none(-1.f, 0.f, 1.f, 1.f);
    const float a = item.alpha;
    ++drawn_;
    ui::shadowsOf(t.gameObject(), shadows_);
    const Vector3 dirX = glm::length(f.ex) > 0.f ? glm::normalize(f.ex) : Vector3(1, 0, 0);
    const Vector3 dirY = glm::length(f.ey) > 0.f ? glm::normalize(f.ey) : Vector3(0, 1, 0);
    for (const Shadow* s : shadows_) {
        const Color& c = s->effectColor;
        const float alpha = c.a * (s->useGraphicAlpha ? t.color.a : 1.f) * a;
        if (alpha <= 0.f) continue;
        Vector3 off = (dirX * s->effectDistance.x + dirY * s->effectDistance.y) * item.scale;
        // The text already sits on whole pixels, so a rounded offset keeps its shadow there too.
        if (f.axisAligned) off = glm::round(off);
        quad(f, block, {0.f, 0.f}, {1.f, 1.f}, Vector4(c.r, c.g, c.b, alpha), kModeCoverage, false,
             Vector4(0.f), none, snap + off, e->texture);
    }
    const Color& c = t.color;
    if (c.a * a <= 0.f) return;
    quad(f, block, {0.f, 0.f}, {1.f, 1.f}, Vector4(c.r, c.g, c.b, c.a * a), kModeCoverage, false,
         Vector4(0.f), none, snap, e->texture);
}

}  // namespace bravada::desktop
