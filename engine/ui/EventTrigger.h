// Pointer events handed to lists of callbacks by event type; entries may be appended at run time.
#pragma once

#include "engine/ui/EventSystem.h"
#include "engine/ui/UiEvent.h"

#include <vector>

namespace tumblix {

enum class EventTriggerType {
    PointerEnter,
    PointerExit,
    PointerDown,
    PointerUp,
    PointerClick,
    Drag,
    BeginDrag,
    EndDrag,
    PointerMove
};

// Each handler passes its event to Raise under the matching type. Because the class implements all
// these interfaces, ExecuteEvents::GetEventHandler stops at an object with an enabled trigger even
// when no entry has that event's type, so a parent's handler does not receive the event.
class EventTrigger : public Component,
                     public IPointerEnterHandler,
                     public IPointerExitHandler,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler,
                     public IPointerMoveHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler {
public:
    // Several entries may share an eventID; Raise runs them in list order.
    struct Entry {
        EventTriggerType eventID = EventTriggerType::PointerClick;
        UiEvent<PointerEventData&> callback;
    };
    // A callback may append here while Raise is running. Raise therefore goes by index, up to the
    // size it saw at the start, and invokes a copy of the callback, since growth can move the
    // entries in memory.
    std::vector<Entry> triggers;

    void OnPointerEnter(PointerEventData& d) override { Raise(EventTriggerType::PointerEnter, d); }
    void OnPointerExit(PointerEventData& d) override { Raise(EventTriggerType::PointerExit, d); }
    void OnPointerDown(PointerEventData& d) override { Raise(EventTriggerType::PointerDown, d); }
    void OnPointerUp(PointerEventData& d) override { Raise(EventTriggerType::PointerUp, d); }
    void OnPointerClick(PointerEventData& d) override { Raise(EventTriggerType::PointerClick, d); }
    void OnPointerMove(PointerEventData& d) override { Raise(EventTriggerType::PointerMove, d); }
    void OnBeginDrag(PointerEventData& d) override { Raise(EventTriggerType::BeginDrag, d); }
    void OnDrag(PointerEventData& d) override { Raise(EventTriggerType::Drag, d); }
    void OnEndDrag(PointerEventData& d) override { Raise(EventTriggerType::EndDrag, d); }

private:
    void Raise(EventTriggerType type, PointerEventData& data);
};

} // namespace tumblix
