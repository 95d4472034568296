#pragma once
// Engine side of the interface canvas: the live canvases, the layout pass, the hit test and the
// pointer input module that dispatches down, up, click and drag events.
#include <vector>

#include "engine/draw_data.h"
#include "engine/world.h"
#include "platform/canvas.h"

namespace platform {

class CanvasSystem final {
  public:
    explicit CanvasSystem(World& w) : world_(w) {}
    static CanvasSystem* current();

    void componentLive(Component& c, bool live);
    // Pointer events. Their hit tests lay out the trees they walk, so a screen resized or a rectangle
    // changed in Start since the last layout is hit where it now is.
    void dispatchPointerEvents();

    // Root canvases, back to front.
    const std::vector<Canvas*>& rootCanvases();
    // The frame's one layout pass, after LateUpdate, for the front end and the next frame's scripts.
    void layout();
    // Visits every live element of every root canvas, back to front.
    void collect(std::vector<UIDrawItem>& out);
    void raycastAll(Vector2 screenPoint, std::vector<RaycastResult>& out);
    GameObject* raycastTop(Vector2 screenPoint);

    int dragThreshold = 10;
    GameObject* pressed() const { return press_.get(); }
    bool pressOnInterface() const { return pressOnInterface_; }

  private:
    World& world_;
    std::vector<Canvas*> canvases_;  // every live canvas, order of going live
    std::vector<Canvas*> roots_;
    bool rootsDirty_ = true;
    std::vector<UIDrawItem> scratch_;
    std::vector<RaycastResult> hits_;

    // The primary pointer's state between frames.
    bool pressing_ = false;
    bool dragging_ = false;
    bool eligibleForClick_ = false;
    bool pressOnInterface_ = false;  // the current press began over an element
    Vector2 pressPosition_{0.f};
    Vector2 lastPosition_{0.f};
    Ref<GameObject> press_;
    Ref<GameObject> drag_;
};

}  // namespace platform
