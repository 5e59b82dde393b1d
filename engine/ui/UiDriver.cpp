/*
 * Plays a single pointer over the UI, from object names or from screen positions, and delivers the
 * matching events. Both routes meet in PressObject; MoveBy and Release then carry the gesture on,
 * and the compound gestures such as Click, Drag and Scroll are built from these. The shared
 * Pointer remembers what is hovered, what was pressed and which objects took the press and the
 * drag, so later events reach the same objects. A move or release without a press reports
 * NotPressed. Results describe how far the pointer got, not whether a widget changed.
 */
#include "engine/ui/UiDriver.h"

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"

#include <algorithm>
#include <functional>

namespace tumblix {

namespace {

// The gesture in progress. The objects are held as Ref and checked at each use, because a handler
// may destroy one between two events.
struct Pointer {
    PointerEventData data;
    Ref<GameObject> hovered;
    Ref<GameObject> target; // the object the press landed on
    // The object that took the press, which may be an ancestor of the target; the release goes to
    // it first.
    Ref<GameObject> downHandler;
    Ref<GameObject> dragHandler;
    bool down = false;
    // Registers a reset with the engine, so pointer state does not outlive what it refers to.
    Pointer() {
        Engine::onReset().Add([this] { *this = Pointer(false); });
    }
    // Builds a blank state without registering. The resets assign from this one, as the default
    // constructor would add another callback each time.
    explicit Pointer(bool) {}
};

// Built on first use, so the reset callback is registered once.
Pointer& P() {
    static Pointer p;
    return p;
}

// The point is a fraction of the rectangle, (0.5, 0.5) being its centre. An object without a
// rectangle is reached at its own position.
Vector2 PointOf(GameObject& go, Vector2 point) {
    Vector3 w = go.transform().position();
    if (auto* rt = go.GetComponent<RectTransform>()) w = rt->WorldPoint(point);
    return {w.x, w.y};
}

// An object with no graphic of its own still counts when an active descendant has one that can be
// hit, as with a button whose image is a child.
bool AnyHittable(const GameObject& go) {
    return std::any_of(go.components().begin(), go.components().end(),
                       [](auto& c) {
                           auto* g = dynamic_cast<Graphic*>(c.get());
                           return g && g->Hittable();
                       }) ||
           std::any_of(go.transform().children().begin(), go.transform().children().end(), [](Transform* t) {
               return t->gameObject().activeInHierarchy() && AnyHittable(t->gameObject());
           });
}

// Why a pointer can or cannot reach the object; Delivered when it can.
UiResult Reach(GameObject* go) {
    // The checks run from the most basic obstacle to the most specific, and the first one found is
    // reported.
    if (!go) return UiResult::NotFound;
    if (!go->activeInHierarchy()) return UiResult::Inactive;
    if (!AnyHittable(*go)) return UiResult::NotHittable;
    return UiResult::Delivered;
}

// The nearest Selectable at or above the object decides, and those further up are not asked. With
// none at all, nothing forbids interaction.
UiResult Interactivity(GameObject& go) {
    for (Transform* t = &go.transform(); t; t = t->parent())
        if (auto* s = t->gameObject().GetComponent<Selectable>()) {
            if (!s->IsInteractable()) return UiResult::NotInteractable;
            break;
        }
    return UiResult::Delivered;
}

// Offers the event to the start object and its ancestors with the shared pointer data, and returns
// the object that handled it, or null.
template <class H> GameObject* Send(GameObject* start, void (H::*fn)(PointerEventData&)) {
    return start ? ExecuteEvents::ExecuteHierarchy<H>(*start, P().data, fn) : nullptr;
}

void Enter(GameObject& go) {
    auto& p = P();
    // Staying on the same object sends nothing, so repeated moves do not repeat the enter event.
    if (p.hovered.get() == &go) return;
    if (auto* old = p.hovered.get()) Send<IPointerExitHandler>(old, &IPointerExitHandler::OnPointerExit);
    // The old object has had its exit by now; storing the new one before the enter event lets its
    // handlers see it as hovered.
    p.hovered = &go;
    Send<IPointerEnterHandler>(&go, &IPointerEnterHandler::OnPointerEnter);
}

void Exit() {
    auto& p = P();
    if (auto* old = p.hovered.get()) Send<IPointerExitHandler>(old, &IPointerExitHandler::OnPointerExit);
    // Cleared after the event, so exit handlers still find the object hovered.
    p.hovered.reset();
}

// Tells a press on something that responds from one on plain decoration. It looks for handlers on
// the object or its ancestors without sending them an event.
bool HandlesAny(GameObject& go) {
    return ExecuteEvents::GetEventHandler<IPointerDownHandler>(go) ||
           ExecuteEvents::GetEventHandler<IPointerClickHandler>(go) ||
           ExecuteEvents::GetEventHandler<IDragHandler>(go) ||
           ExecuteEvents::GetEventHandler<IPointerEnterHandler>(go);
}

} // namespace

const char* ToString(UiResult r) {
    switch (r) {
    case UiResult::Delivered:
        return "Delivered";
    case UiResult::NotFound:
        return "NotFound";
    case UiResult::Inactive:
        return "Inactive";
    case UiResult::NotHittable:
        return "NotHittable";
    case UiResult::NotInteractable:
        return "NotInteractable";
    case UiResult::NoHandler:
        return "NoHandler";
    case UiResult::NotPressed:
        return "NotPressed";
    }
    // Reached for a value outside the enumeration.
    return "?";
}

// A plain name is searched for depth first through the loaded scenes, and the first match wins. A
// path must start at a root: "Canvas/Menu/Play" looks for the root "Canvas" and then for
// "Menu/Play" below it.
GameObject* UiDriver::Find(const std::string& nameOrPath) {
    const auto slash = nameOrPath.find('/');
    const std::string rootName = nameOrPath.substr(0, slash);
    // A std::function, because the lambda has to call itself by name.
    std::function<GameObject*(GameObject&)> byName = [&](GameObject& go) -> GameObject* {
        if (go.name() == nameOrPath) return &go;
        for (Transform* c : go.transform().children())
            if (auto* hit = byName(c->gameObject())) return hit;
        return nullptr;
    };
    for (Scene* s : SceneManager::LoadedScenes())
        for (GameObject* root : s->GetRootGameObjects()) {
            // A root waiting to be destroyed is passed over, along with everything below it.
            if (root->destroyQueued()) continue;
            if (slash == std::string::npos) {
                if (auto* hit = byName(*root)) return hit;
            } else if (root->name() == rootName) {
                if (Transform* t = root->transform().Find(nameOrPath.substr(slash + 1)))
                    return &t->gameObject();
            }
        }
    return nullptr;
}

namespace {
// Starts a press on an object already chosen. Once the object is reachable the pointer goes down,
// even if the result is NoHandler or NotInteractable, so callers test the down flag and not the
// result to know whether a release is due.
UiResult PressObject(GameObject* go, Vector2 position) {
    if (auto r = Reach(go); r != UiResult::Delivered) return r;
    // The earlier press is finished first, so its objects get their up and end events before the
    // state is overwritten.
    if (P().down) UiDriver::Release();
    auto& p = P();
    // Fresh data, so no dragging flag or delta from the last gesture leaks into this one.
    p.data = PointerEventData{};
    p.data.position = p.data.pressPosition = position;
    p.data.clickCount = 0;
    p.target = go;
    // Set before the events go out, so their handlers already see the pointer as pressed.
    p.down = true;
    Enter(*go);
    // Looked up before the press is delivered, while the hierarchy is as the pointer found it.
    p.dragHandler = ExecuteEvents::GetEventHandler<IDragHandler>(*go);
    p.downHandler = Send<IPointerDownHandler>(go, &IPointerDownHandler::OnPointerDown);
    if (!HandlesAny(*go)) return UiResult::NoHandler;
    return Interactivity(*go);
}

// Depth first in hierarchy order, which is the order the UI is drawn in; the last hit is on top.
void HitIn(GameObject& go, const Vector3& point, GameObject*& hit) {
    // Skipping an inactive object skips its children too.
    if (!go.activeInHierarchy() || go.destroyQueued()) return;
    if (auto* rt = go.GetComponent<RectTransform>();
        rt && rt->ContainsWorldPoint(point) && RectMask2D::Reveals(go, point))
        for (auto* g : go.GetComponents<Graphic>())
            if (g->Hittable()) {
                // Overwrites an earlier hit, and the children visited next may overwrite this one,
                // since they are drawn over their parent.
                hit = &go;
                break;
            }
    // Children are searched even when the point misses this rectangle, because they may extend
    // beyond it.
    for (Transform* c : go.transform().children())
        HitIn(c->gameObject(), point, hit);
}
} // namespace

UiResult UiDriver::Press(const std::string& nameOrPath, Vector2 point) {
    GameObject* go = Find(nameOrPath);
    // A null object passes through to PressObject, which answers NotFound; its position is then
    // never used.
    return PressObject(go, go ? PointOf(*go, point) : Vector2{});
}

GameObject* UiDriver::HitTest(Vector2 position) {
    // One result is carried through all scenes and roots, so a hit in a later root replaces one in
    // an earlier root.
    GameObject* hit = nullptr;
    for (Scene* s : SceneManager::LoadedScenes())
        for (GameObject* root : s->GetRootGameObjects())
            HitIn(*root, Vector3(position, 0), hit);
    return hit;
}

UiResult UiDriver::PointerDown(Vector2 position) {
    GameObject* go = HitTest(position);
    if (!go) {
        // A press on empty space also takes the pointer off whatever it was over.
        Exit();
        return UiResult::NotFound;
    }
    return PressObject(go, position);
}

UiResult UiDriver::PointerMove(Vector2 position) {
    auto& p = P();
    // A held pointer is not hit-tested again: the gesture stays with the object it began on, even
    // outside its rectangle.
    if (p.down) return MoveBy(position - p.data.position);
    // Taken before the position is overwritten, or it would be zero.
    p.data.delta = position - p.data.position;
    p.data.position = position;
    GameObject* go = HitTest(position);
    if (!go) {
        Exit();
        return UiResult::NotFound;
    }
    Enter(*go);
    return Send<IPointerMoveHandler>(go, &IPointerMoveHandler::OnPointerMove) ? UiResult::Delivered
                                                                              : UiResult::NoHandler;
}

UiResult UiDriver::PointerUp() {
    return Release();
}

GameObject* UiDriver::pressedObject() {
    return P().down ? P().target.get() : nullptr;
}

GameObject* UiDriver::hoveredObject() {
    return P().hovered.get();
}

UiResult UiDriver::MoveBy(Vector2 delta) {
    auto& p = P();
    if (!p.down) return UiResult::NotPressed;
    p.data.delta = delta;
    p.data.position += delta;
    // Move events go to the hovered object, and drag events to the handler remembered at the
    // press.
    if (auto* h = p.hovered.get()) Send<IPointerMoveHandler>(h, &IPointerMoveHandler::OnPointerMove);
    if (auto* d = p.dragHandler.get()) {
        if (!p.data.dragging) {
            // The first movement begins the drag, so OnBeginDrag comes once and before the first
            // OnDrag.
            p.data.dragging = true;
            Send<IBeginDragHandler>(d, &IBeginDragHandler::OnBeginDrag);
        }
        // Read again, since the begin handler may have destroyed the object.
        Send<IDragHandler>(p.dragHandler.get(), &IDragHandler::OnDrag);
    } else {
        // Movement with nothing to drag still counts as dragging, so the release does not click.
        p.data.dragging = true;
    }
    return UiResult::Delivered;
}

UiResult UiDriver::MoveTo(Vector2 point) {
    auto& p = P();
    if (!p.down) return UiResult::NotPressed;
    auto* go = p.target.get();
    if (!go) return UiResult::NotFound;
    // The point is resolved against the target's present place, so a target that moves during the
    // drag is still hit at the intended fraction.
    return MoveBy(PointOf(*go, point) - p.data.position);
}

UiResult UiDriver::Release() {
    auto& p = P();
    if (!p.down) return UiResult::NotPressed;
    // Cleared before the events, so their handlers see the pointer as up and a nested Release
    // returns NotPressed.
    p.down = false;
    p.data.delta = {0, 0};
    // When no object took the press, the release starts at the pressed object.
    GameObject* up = p.downHandler.get() ? p.downHandler.get() : p.target.get();
    Send<IPointerUpHandler>(up, &IPointerUpHandler::OnPointerUp);
    // A press ends either in a click or in the end of a drag, never both, and after the up event
    // in either case.
    if (!p.data.dragging) {
        p.data.clickCount = 1;
        Send<IPointerClickHandler>(p.target.get(), &IPointerClickHandler::OnPointerClick);
    } else if (auto* d = p.dragHandler.get()) {
        Send<IEndDragHandler>(d, &IEndDragHandler::OnEndDrag);
    }
    // Reset after the events, so up and end handlers can still tell that this was a drag.
    p.data.dragging = false;
    Exit(); // a finger lifted is no longer over anything
    p.target.reset();
    p.downHandler.reset();
    p.dragHandler.reset();
    return UiResult::Delivered;
}

UiResult UiDriver::Click(const std::string& nameOrPath, Vector2 point) {
    const UiResult r = Press(nameOrPath, point);
    // A refused press leaves nothing down, so there is nothing to release.
    if (P().down) Release();
    return r;
}

UiResult UiDriver::Drag(const std::string& nameOrPath, Vector2 from, Vector2 to, int steps) {
    const UiResult r = Press(nameOrPath, from);
    if (!P().down) return r;
    steps = std::max(1, steps);
    // Counts from 1 because the press already covered the start: four steps from 0 to 1 stop at
    // 0.25, 0.5, 0.75 and 1.
    for (int i = 1; i <= steps; ++i)
        MoveTo(from + (to - from) * (static_cast<float>(i) / steps));
    Release();
    return r;
}

UiResult UiDriver::DragSlider(const std::string& nameOrPath, float value) {
    GameObject* go = Find(nameOrPath);
    if (!go) return UiResult::NotFound;
    float t = value;
    SliderDirection dir = SliderDirection::LeftToRight;
    if (auto* s = go->GetComponent<Slider>()) {
        // A value of 7 on a range of 0 to 10 lies at 0.7. An empty range would divide by zero and
        // uses the start.
        t = s->maxValue() == s->minValue() ? 0.0f : (value - s->minValue()) / (s->maxValue() - s->minValue());
        dir = s->direction();
    } else if (auto* b = go->GetComponent<Scrollbar>()) {
        // The inverse of the scrollbar's own mapping, aiming at the handle's centre: with size
        // 0.2, a value of 0.25 lies at 0.3.
        t = std::clamp(value, 0.0f, 1.0f) * (1 - b->size()) + b->size() / 2;
        dir = b->direction();
    } else {
        return Reach(go) == UiResult::Delivered ? UiResult::NoHandler : Reach(go);
    }
    t = std::clamp(t, 0.0f, 1.0f);
    // Turns a fraction along the widget into a point of its rectangle, mirrored for the two
    // reversed directions and centred across the other axis.
    auto at = [dir](float f) -> Vector2 {
        switch (dir) {
        case SliderDirection::LeftToRight:
            return {f, 0.5f};
        case SliderDirection::RightToLeft:
            return {1 - f, 0.5f};
        case SliderDirection::BottomToTop:
            return {0.5f, f};
        case SliderDirection::TopToBottom:
            return {0.5f, 1 - f};
        }
        return {f, 0.5f};
    };
    // The press lands in the middle and may itself set a value there before the drag reaches the
    // wanted one, so listeners can hear values in between.
    return Drag(nameOrPath, at(0.5f), at(t));
}

UiResult UiDriver::Scroll(const std::string& nameOrPath, Vector2 delta, int steps) {
    const UiResult r = Press(nameOrPath);
    if (!P().down) return r;
    steps = std::max(1, steps);
    // Each step moves an equal share, so a delta of 100 in 4 steps moves 25 at a time.
    for (int i = 0; i < steps; ++i)
        MoveBy(delta / static_cast<float>(steps));
    Release();
    return r;
}

UiResult UiDriver::Hover(const std::string& nameOrPath, Vector2 point) {
    GameObject* go = Find(nameOrPath);
    if (auto r = Reach(go); r != UiResult::Delivered) return r;
    // Set before Enter, so the enter handlers read the new position.
    P().data.position = PointOf(*go, point);
    P().data.delta = {0, 0};
    Enter(*go);
    return ExecuteEvents::GetEventHandler<IPointerEnterHandler>(*go) ? UiResult::Delivered
                                                                     : UiResult::NoHandler;
}

UiResult UiDriver::HoverMove(Vector2 delta) {
    auto& p = P();
    // While held, the movement belongs to the press and can drag.
    if (p.down) return MoveBy(delta);
    auto* h = p.hovered.get();
    // With nothing hovered there is no receiver, and the stored position stays as it was.
    if (!h) return UiResult::NotPressed;
    p.data.delta = delta;
    p.data.position += delta;
    return Send<IPointerMoveHandler>(h, &IPointerMoveHandler::OnPointerMove) ? UiResult::Delivered
                                                                             : UiResult::NoHandler;
}

UiResult UiDriver::Unhover() {
    if (!P().hovered) return UiResult::NotPressed;
    Exit();
    return UiResult::Delivered;
}

UiResult UiDriver::Type(const std::string& nameOrPath, const std::string& keys) {
    GameObject* go = Find(nameOrPath);
    if (auto r = Reach(go); r != UiResult::Delivered) return r;
    auto* field = go->GetComponent<InputField>();
    if (!field) return UiResult::NoHandler;
    // Typing needs focus, and a click is how a player would give it.
    if (!field->isFocused()) Click(nameOrPath);
    // A field still unfocused after the click did not accept it.
    if (!field->isFocused()) return UiResult::NotInteractable;
    Lifecycle::GuardCall([&] { field->TypeCharacters(keys); });
    return UiResult::Delivered;
}

UiResult UiDriver::EndEdit(const std::string& nameOrPath) {
    GameObject* go = Find(nameOrPath);
    // Only existence is checked here, so editing can also be ended on a field that is inactive or
    // cannot be hit.
    if (!go) return UiResult::NotFound;
    auto* field = go->GetComponent<InputField>();
    if (!field) return UiResult::NoHandler;
    if (!field->isFocused()) return UiResult::NotPressed;
    Lifecycle::GuardCall([&] { field->EndEdit(); });
    return UiResult::Delivered;
}

bool UiDriver::pressed() {
    return P().down;
}

// Drops the gesture without sending up, end or exit events, unlike Release.
void UiDriver::Reset() {
    P() = Pointer(false);
}

} // namespace tumblix
