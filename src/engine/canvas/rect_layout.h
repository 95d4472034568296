#pragma once
// Engine side of the rectangle layout. A rectangle depends only on the rectangles above it, so a
// pass over a tree hands each object its parent's rectangle instead of working it out again from the
// root: one step per object.
#include "platform/canvas.h"

namespace platform {

class RectLayout {
  public:
    // The canvas on g when it is a root canvas drawn on the screen (its rectangle is the screen).
    static const Canvas* screenRootOn(const GameObject* g);
    // A screen canvas's rectangle: the screen in canvas units, centred on the canvas.
    static Rect screenRect(const Canvas& c) { return screenRect(c.scaleFactor()); }
    static Rect screenRect(float scaleFactor);
    // Places a top-level screen canvas at the centre of the screen with its scale factor.
    static void placeOnScreen(const Canvas& c, float scaleFactor);
    // The rectangle of rt under a parent rectangle.
    static Rect fromParent(const RectTransform& rt, const Rect& parentRect);
    // What the object gives its children: its own rectangle, or a point when it has none.
    static Rect rectOf(const Canvas* screenRoot, const RectTransform* rt, const Rect& parentRect) {
        if (screenRoot) return screenRect(*screenRoot);
        return rt ? fromParent(*rt, parentRect) : Rect{};
    }
    // Brings rt's Transform in line with its anchors in the parent rectangle (rt is laid out: under an
    // interface parent and not a screen canvas itself).
    static void place(const RectTransform& rt, const Rect& parentRect);
    // Places a top-level screen canvas (nothing for other canvases).
    static void updateScreenPlacement(const Canvas& c) { c.updateScreenPlacement(); }
    // The anchored position content gives, kept until the first layout; what a copy lays out with.
    static void setStoredAnchoredPosition(RectTransform& rt, const Vector2& p) {
        rt.setStoredAnchoredPosition(p);
    }
    static Vector2 storedAnchoredPosition(const RectTransform& rt) { return rt.storedAnchoredPosition(); }
    // Lays out the chain from the root down to t, so its world pose is current; returns t's rectangle.
    static Rect syncChain(const Transform* t);

  private:
    static Rect syncChain(const Transform* t, bool& isUI);
};

}  // namespace platform
