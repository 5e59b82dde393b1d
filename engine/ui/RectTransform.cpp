/*
 * Derives a rectangle from its parent's and converts between anchored, local and world positions.
 * Sizes are computed on demand up the chain of parents, while the position lives in the Transform.
 * Changes to anchors, pivot or size delta therefore go through KeepingLayout, which rewrites local
 * positions so that anchored ones hold.
 */
#include "engine/ui/RectTransform.h"

#include "engine/core/GameObject.h"

#include <utility>
#include <vector>

namespace tumblix {

Rect RectTransform::ParentRect() const {
    if (Transform* p = transform().parent())
        if (auto* prt = p->gameObject().GetComponent<RectTransform>()) return prt->rect();
    // Without a parent rectangle the anchors span nothing, and the size is the size delta alone.
    return {};
}

// The pivot picks a point between the two anchors. In a parent running from -100 to 100, anchors 0
// and 1 with pivot 0.25 give -50.
Vector2 RectTransform::AnchorReference() const {
    const Rect parent = ParentRect();
    const Vector2 a = parent.min() + parent.size() * anchorMin_;
    const Vector2 b = parent.min() + parent.size() * anchorMax_;
    return a + (b - a) * pivot_;
}

Vector2 RectTransform::anchoredPosition() const {
    const Vector3 local = transform().localPosition();
    return Vector2(local.x, local.y) - AnchorReference();
}

void RectTransform::SetAnchoredPosition(const Vector2& p) {
    const Vector2 at = AnchorReference() + p;
    const Vector3 local = transform().localPosition();
    transform().SetLocalPosition({at.x, at.y, local.z});
}

Rect RectTransform::rect() const {
    const Rect parent = ParentRect();
    // With a parent 200 wide, anchors 0.25 and 0.75 and a size delta of 20, the width is 120.
    const Vector2 size = parent.size() * (anchorMax_ - anchorMin_) + sizeDelta_;
    return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

// The anchored positions must be read before the change, because it can move this object's
// reference point and, through its rectangle, those of its children.
template <class F> void RectTransform::KeepingLayout(F change) {
    std::vector<std::pair<RectTransform*, Vector2>> kept;
    kept.emplace_back(this, anchoredPosition());
    for (Transform* child : transform().children())
        if (auto* rt = child->gameObject().GetComponent<RectTransform>())
            kept.emplace_back(rt, rt->anchoredPosition());
    change();
    for (auto& [rt, pos] : kept)
        rt->SetAnchoredPosition(pos);
}

void RectTransform::SetAnchorMin(const Vector2& v) {
    KeepingLayout([&] { anchorMin_ = v; });
}
void RectTransform::SetAnchorMax(const Vector2& v) {
    KeepingLayout([&] { anchorMax_ = v; });
}
void RectTransform::SetPivot(const Vector2& v) {
    KeepingLayout([&] { pivot_ = v; });
}
void RectTransform::SetSizeDelta(const Vector2& v) {
    KeepingLayout([&] { sizeDelta_ = v; });
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    const Rect parent = ParentRect();
    const int i = axis == Axis::Horizontal ? 0 : 1;
    Vector2 delta = sizeDelta_;
    // The inverse of the size sum in rect(): a width of 50 under anchors spanning 100 needs a
    // delta of -50.
    delta[i] = size - parent.size()[i] * (anchorMax_[i] - anchorMin_[i]);
    SetSizeDelta(delta);
}

Vector3 RectTransform::WorldPoint(const Vector2& normalized) const {
    const Rect r = rect();
    const Vector2 local = r.min() + r.size() * normalized;
    return transform().TransformPoint({local.x, local.y, 0});
}

bool RectTransform::ContainsWorldPoint(const Vector3& world) const {
    const Vector3 local = transform().InverseTransformPoint(world);
    return rect().Contains({local.x, local.y});
}

} // namespace tumblix
