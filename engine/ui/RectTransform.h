// The layout rectangle of a UI object: anchors in the parent's rectangle, a pivot, a size delta and the
// anchored position of the pivot. The object's Transform stays the one truth for where it is in the world.
#pragma once

#include "engine/core/Component.h"
#include "engine/math/Types.h"

namespace tumblix {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    Vector2 min() const { return {x, y}; }
    Vector2 max() const { return {x + width, y + height}; }
    Vector2 size() const { return {width, height}; }
    Vector2 center() const { return {x + width / 2, y + height / 2}; }
    bool Contains(const Vector2& p) const {
        return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height;
    }
};

class RectTransform : public Component {
public:
    enum class Axis { Horizontal, Vertical };

    Vector2 anchorMin() const { return anchorMin_; }
    Vector2 anchorMax() const { return anchorMax_; }
    Vector2 pivot() const { return pivot_; }
    Vector2 sizeDelta() const { return sizeDelta_; }
    // Each of these keeps the object's anchored position and its children's.
    void SetAnchorMin(const Vector2& v);
    void SetAnchorMax(const Vector2& v);
    void SetPivot(const Vector2& v);
    void SetSizeDelta(const Vector2& v);

    // The pivot relative to the anchors' reference point in the parent's rectangle.
    Vector2 anchoredPosition() const;
    void SetAnchoredPosition(const Vector2& p);

    // In the object's own space, around its pivot.
    Rect rect() const;
    // Sets the size delta so that the rectangle has this size with the anchors as they are.
    void SetSizeWithCurrentAnchors(Axis axis, float size);

    // A point of the rectangle in world space: (0, 0) its lower-left corner, (1, 1) its upper-right.
    Vector3 WorldPoint(const Vector2& normalized) const;
    // Whether a world point falls inside the rectangle (projected onto its plane).
    bool ContainsWorldPoint(const Vector3& world) const;

private:
    Rect ParentRect() const;
    Vector2 AnchorReference() const;
    template <class F> void KeepingLayout(F change);

    Vector2 anchorMin_{0.5f, 0.5f};
    Vector2 anchorMax_{0.5f, 0.5f};
    Vector2 pivot_{0.5f, 0.5f};
    Vector2 sizeDelta_{100, 100};
};

} // namespace tumblix
