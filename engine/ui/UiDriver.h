// Operates the UI as a player would, for tests and scripted runs: finds a widget by name or path in the
// loaded scenes and presses, drags or types into it. A press reaches a widget only when it is active,
// something on it (or below it) is a raycast target and no canvas group blocks raycasts; non-interactable
// widgets get the events and ignore them, as on a device. One pointer; its state ends with Engine::Reset.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/math/Types.h"

#include <string>

namespace tumblix {

enum class UiResult {
    Delivered,
    NotFound,
    Inactive,
    NotHittable,     // no raycast target, or a canvas group lets pointers through
    NotInteractable, // reached, but the widget (or a canvas group above it) is not interactable
    NoHandler,       // reached, but nothing there handles the gesture
    NotPressed,      // a move or release without a held pointer
};
const char* ToString(UiResult result);

class UiDriver {
public:
    // "Canvas/Panel/Play" from a root object, or a bare name: the first object so named in the loaded
    // scenes, inactive ones included (so that a test learns why it cannot press it).
    static GameObject* Find(const std::string& nameOrPath);
    template <class T> static T* FindWidget(const std::string& nameOrPath) {
        GameObject* go = Find(nameOrPath);
        return go ? go->GetComponent<T>() : nullptr;
    }

    // Points are fractions of the widget's rectangle: (0.5, 0.5) is its centre, (1, 0.5) its right edge.
    static UiResult Click(const std::string& nameOrPath, Vector2 point = {0.5f, 0.5f});
    // Touch down and hold (a joystick, a look pad).
    static UiResult Press(const std::string& nameOrPath, Vector2 point = {0.5f, 0.5f});
    // The held pointer drags to a point of the pressed widget, or by a distance in canvas units.
    static UiResult MoveTo(Vector2 point);
    static UiResult MoveBy(Vector2 delta);
    // Lift the held pointer: a click when it has not dragged.
    static UiResult Release();
    // A whole gesture: press at one point, drag to another in steps, lift.
    static UiResult Drag(const std::string& nameOrPath, Vector2 from, Vector2 to, int steps = 4);
    // Press and drag a slider or scrollbar to where it shows this value.
    static UiResult DragSlider(const std::string& nameOrPath, float value);
    // Drag a scroll view's content by a distance in canvas units.
    static UiResult Scroll(const std::string& nameOrPath, Vector2 delta, int steps = 4);
    // A pointer over a widget without pressing (enter, moves, exit).
    static UiResult Hover(const std::string& nameOrPath, Vector2 point = {0.5f, 0.5f});
    static UiResult HoverMove(Vector2 delta);
    static UiResult Unhover();
    // Focus an input field and type (UTF-8; '\b' erases); EndEdit finishes the edit.
    static UiResult Type(const std::string& nameOrPath, const std::string& keys);
    static UiResult EndEdit(const std::string& nameOrPath);

    // A real pointer (the window's mouse), at positions in canvas units: a press lands on the topmost
    // hittable graphic under it (the one drawn last); moves drag while pressed and hover otherwise.
    static GameObject* HitTest(Vector2 position);
    static UiResult PointerDown(Vector2 position);
    static UiResult PointerMove(Vector2 position);
    static UiResult PointerUp();

    static bool pressed();
    // What the pointer holds down and what it is over, or none.
    static GameObject* pressedObject();
    static GameObject* hoveredObject();
    static void Reset();
};

} // namespace tumblix
