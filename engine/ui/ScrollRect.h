// A scroll view: a content rectangle moved inside a viewport by a player's drag, by code or by its
// scrollbars. The normalised position runs 0..1 (x from the left edge, y from the bottom edge); every change
// raises onValueChanged with it.
#pragma once

#include "engine/core/Object.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/UiEvent.h"

namespace tumblix {

class ScrollRect : public Component, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
public:
    UiEvent<Vector2> onValueChanged;

    Ref<RectTransform> content;
    // None: the scroll view's own rectangle.
    Ref<RectTransform> viewport;
    bool horizontal = true;
    bool vertical = true;

    Vector2 normalizedPosition() const { return normalized_; }
    void SetNormalizedPosition(const Vector2& p);
    float horizontalNormalizedPosition() const { return normalized_.x; }
    void SetHorizontalNormalizedPosition(float x) { SetNormalizedPosition({x, normalized_.y}); }
    float verticalNormalizedPosition() const { return normalized_.y; }
    void SetVerticalNormalizedPosition(float y) { SetNormalizedPosition({normalized_.x, y}); }

    // A linked scrollbar sets the position and follows it.
    void SetHorizontalScrollbar(Scrollbar* bar);
    void SetVerticalScrollbar(Scrollbar* bar);
    Scrollbar* horizontalScrollbar() const { return hBar_.get(); }
    Scrollbar* verticalScrollbar() const { return vBar_.get(); }

    void OnBeginDrag(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;
    void OnEndDrag(PointerEventData& data) override;
    void OnDestroy() override;

private:
    Vector2 Range() const;
    void Link(Ref<Scrollbar>& slot, CallbackToken& token, Scrollbar* bar, int axis);

    Vector2 normalized_{0, 1};
    Ref<Scrollbar> hBar_, vBar_;
    CallbackToken hToken_, vToken_;
};

} // namespace tumblix
