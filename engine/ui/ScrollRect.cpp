/*
 * Maps a normalised position to the content's anchored position and keeps the linked scrollbars in
 * step. Drags, code and scrollbar events all end in SetNormalizedPosition, which moves the content
 * by the difference, updates the bars silently and then raises the event.
 */
#include "engine/ui/ScrollRect.h"

#include "engine/core/GameObject.h"

#include <algorithm>
#include <cmath>

namespace tumblix {

Vector2 ScrollRect::Range() const {
    const RectTransform* view = viewport ? viewport.get() : GetComponent<RectTransform>();
    if (!content || !view) return {0, 0};
    const Vector2 range = content->rect().size() - view->rect().size();
    // Content smaller than the view has no range, so it does not move.
    return {std::max(0.0f, range.x), std::max(0.0f, range.y)};
}

void ScrollRect::SetNormalizedPosition(const Vector2& p) {
    if (std::isnan(p.x) || std::isnan(p.y)) return;
    const Vector2 next{std::clamp(p.x, 0.0f, 1.0f), std::clamp(p.y, 0.0f, 1.0f)};
    // An unchanged position raises no event, so a listener that sets the same position again does
    // not recurse.
    if (next == normalized_) return;
    // Content moves the other way: to see further right, it slides left.
    if (auto* c = content.get()) {
        const Vector2 range = Range();
        // With a range of 300, going from y 1 to y 0 raises the content by 300.
        c->SetAnchoredPosition(c->anchoredPosition() - (next - normalized_) * range);
    }
    // Stored before the event, so listeners read the new position.
    normalized_ = next;
    if (auto* bar = hBar_.get()) bar->SetValueWithoutNotify(next.x);
    if (auto* bar = vBar_.get()) bar->SetValueWithoutNotify(next.y);
    onValueChanged.Invoke(next);
}

void ScrollRect::Link(Ref<Scrollbar>& slot, CallbackToken& token, Scrollbar* bar, int axis) {
    // The old bar must stop driving this view before the slot and token are reused.
    if (auto* old = slot.get()) old->onValueChanged.RemoveListener(token);
    slot = bar;
    if (!bar) return;
    bar->SetValueWithoutNotify(normalized_[axis]);
    token = bar->onValueChanged.AddListener(*this, [this, axis](float v) {
        Vector2 p = normalized_;
        p[axis] = v;
        SetNormalizedPosition(p);
    });
}

void ScrollRect::SetHorizontalScrollbar(Scrollbar* bar) {
    Link(hBar_, hToken_, bar, 0);
}
void ScrollRect::SetVerticalScrollbar(Scrollbar* bar) {
    Link(vBar_, vToken_, bar, 1);
}

void ScrollRect::OnBeginDrag(PointerEventData&) {}

void ScrollRect::OnDrag(PointerEventData& data) {
    const Vector2 range = Range();
    Vector2 p = normalized_;
    // Dragging 30 to the right over a range of 300 lowers x by 0.1, which slides the content right
    // with the pointer.
    if (horizontal && range.x > 0) p.x -= data.delta.x / range.x;
    if (vertical && range.y > 0) p.y -= data.delta.y / range.y;
    SetNormalizedPosition(p);
}

void ScrollRect::OnEndDrag(PointerEventData&) {}

// The bars' listeners hold a pointer to this view, so they are removed with it.
void ScrollRect::OnDestroy() {
    SetHorizontalScrollbar(nullptr);
    SetVerticalScrollbar(nullptr);
}

} // namespace tumblix
