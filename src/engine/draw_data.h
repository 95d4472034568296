#pragma once
// What a front end reads to draw a frame: the live render components and the interface's draw
// list. Scripts set render data (render.h, canvas.h) and never see these lists.
#include <vector>

#include "platform/canvas.h"
#include "platform/render.h"

namespace platform {

// ---- registries the front end reads -----------------------------------------------------------------
// Live (active in the hierarchy and enabled) components of the current world. The lists are valid
// until the next frame or the next object change; never keep the pointers.
namespace rendering {
const std::vector<Renderer*>& renderers();  // mesh, skinned and particle renderers, in order of going live
const std::vector<Camera*>& cameras();      // sorted by depth, then order of going live
const std::vector<Light*>& lights();
const std::vector<ParticleSystem*>& particleSystems();
const std::vector<TextMesh*>& textMeshes();
}  // namespace rendering

// ---- what a front end draws -----------------------------------------------------------------------------
struct UIDrawItem {
    Graphic* graphic = nullptr;  // Image, RawImage or Text
    Canvas* canvas = nullptr;    // the root canvas it is drawn with
    // The element's corners (lower left, upper left, upper right, lower right): screen pixels (z to
    // ignore) for screen canvases, world space for world-space canvases.
    Vector3 corners[4];
    Rect localRect;     // its rect() in local units (for text layout and rounding)
    float scale = 1.f;  // local units to pixels (world units for world-space canvases) along x
    float alpha = 1.f;  // the groups' combined alpha; multiply colours by it
    bool clipped = false;
    Rect clipRect;  // screen pixels, when clipped (RectMask2D)
    // The innermost mask's shape, screen pixels: its corner radii (top-left, top-right, bottom-right,
    // bottom-left; the mask object's rounding) and the width of its faded edges (its softness).
    Vector4 clipRadii{0.f};
    Vector2 clipSoftness{0.f};
};

namespace ui {
// Live root canvases in drawing order (back to front).
const std::vector<Canvas*>& canvasesInDrawOrder();
// Every live element of every live canvas, back to front (canvases in drawing order, elements in
// hierarchy order). Elements whose group alpha is 0 are still listed (they may catch touches).
void collectDrawList(std::vector<UIDrawItem>& out);
// The enabled drop shadows on an element's object, in component order.
void shadowsOf(const GameObject* obj, std::vector<const Shadow*>& out);
}  // namespace ui

}  // namespace platform
