// Pointer events as the UI's event system delivers them: the data of one pointer, the handler interfaces a
// component implements, and delivery to the first object up the hierarchy that handles an event.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Lifecycle.h"
#include "engine/math/Types.h"

#include <vector>

namespace tumblix {

// Positions are in canvas units (the world plane of the UI), as a player's pointer would give them.
struct PointerEventData {
    int pointerId = 0;
    Vector2 position{0, 0};
    Vector2 delta{0, 0}; // since the previous event of this pointer
    Vector2 pressPosition{0, 0};
    int clickCount = 0;
    bool dragging = false;
};

struct IPointerEnterHandler {
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter(PointerEventData& data) = 0;
};
struct IPointerExitHandler {
    virtual ~IPointerExitHandler() = default;
    virtual void OnPointerExit(PointerEventData& data) = 0;
};
struct IPointerDownHandler {
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& data) = 0;
};
struct IPointerUpHandler {
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& data) = 0;
};
struct IPointerClickHandler {
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& data) = 0;
};
// The pointer moved while over the object (pressed or not).
struct IPointerMoveHandler {
    virtual ~IPointerMoveHandler() = default;
    virtual void OnPointerMove(PointerEventData& data) = 0;
};
struct IBeginDragHandler {
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& data) = 0;
};
struct IDragHandler {
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& data) = 0;
};
struct IEndDragHandler {
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& data) = 0;
};

class ExecuteEvents {
public:
    // The object's enabled components that implement H.
    template <class H> static std::vector<Ref<Component>> Handlers(const GameObject& object) {
        std::vector<Ref<Component>> out;
        for (auto& c : object.components())
            if (dynamic_cast<H*>(c.get()) && c->isActiveAndEnabled()) out.emplace_back(c.get());
        return out;
    }

    // Every handler on the object, each guarded; false when none handles the event.
    template <class H>
    static bool Execute(GameObject& object, PointerEventData& data, void (H::*fn)(PointerEventData&)) {
        auto handlers = Handlers<H>(object);
        for (auto& ref : handlers)
            if (auto* c = ref.get(); c && c->isActiveAndEnabled())
                Lifecycle::GuardCall([&] { (dynamic_cast<H*>(c)->*fn)(data); });
        return !handlers.empty();
    }

    // Up from start to the first object that handles the event; that object, or none.
    template <class H>
    static GameObject* ExecuteHierarchy(GameObject& start, PointerEventData& data,
                                        void (H::*fn)(PointerEventData&)) {
        GameObject* target = GetEventHandler<H>(start);
        if (target) Execute<H>(*target, data, fn);
        return target;
    }

    template <class H> static GameObject* GetEventHandler(GameObject& start) {
        for (Transform* t = &start.transform(); t; t = t->parent())
            if (!Handlers<H>(t->gameObject()).empty()) return &t->gameObject();
        return nullptr;
    }
};

} // namespace tumblix
