// Input as a model the game reads each frame: virtual axes, keys, mouse buttons, mouse position and scroll,
// the cursor's lock state and visibility, and touches. InputSource feeds it (a script in tests and headless
// runs, later the window); key, button, mouse and touch events are queued and take effect at the next
// Input::NewFrame, which the main loop calls at the start of every frame.
#pragma once

#include "engine/math/Types.h"

#include <string_view>
#include <vector>

namespace tumblix {

// clang-format off
enum class KeyCode {
    None,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    Space, Tab, Escape, Return, Backspace, Delete,
    UpArrow, DownArrow, LeftArrow, RightArrow,
    LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Mouse0, Mouse1, Mouse2,
    Count
};
// clang-format on

enum class CursorLockMode { None, Locked, Confined };

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position{};
    Vector2 deltaPosition{}; // since the previous frame
    TouchPhase phase = TouchPhase::Began;
};

class Input {
public:
    // Axes: "Horizontal" and "Vertical" (A/D or left/right, S/W or down/up, unless scripted), "Mouse X" and
    // "Mouse Y" (this frame's mouse movement in pixels times 0.1), "Mouse ScrollWheel" (scroll times 0.1).
    // An unknown name throws std::invalid_argument.
    static float GetAxis(std::string_view name);
    // The keyboard axes read -1, 0 or 1; no smoothing is modelled, so GetAxis reads the same.
    static float GetAxisRaw(std::string_view name);

    static bool GetKey(KeyCode key);     // held
    static bool GetKeyDown(KeyCode key); // pressed this frame
    static bool GetKeyUp(KeyCode key);   // released this frame
    static bool anyKey();
    static bool anyKeyDown();
    // Buttons 0 (left), 1 (right) and 2 (middle); others throw std::invalid_argument.
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);

    static Vector3 mousePosition(); // pixels from the bottom left, z = 0
    static Vector2 mouseScrollDelta();

    static int touchCount();
    // Throws std::out_of_range for an index outside [0, touchCount()).
    static Touch GetTouch(int index);

    // Clears this frame's pressed and released flags, then applies the queued events.
    static void NewFrame();
    // Back to nothing held, nothing queued, no scripted axis, cursor free and visible (tests).
    static void Reset();
};

class Cursor {
public:
    static CursorLockMode lockState();
    static void SetLockState(CursorLockMode mode);
    static bool visible();
    static void SetVisible(bool visible);
};

// The scripted side of Input.
class InputSource {
public:
    // Holds an axis at a value, for GetAxis and GetAxisRaw alike, until cleared; takes effect at once.
    static void SetAxis(std::string_view name, float value);
    static void ClearAxis(std::string_view name);

    static void PressKey(KeyCode key);
    static void ReleaseKey(KeyCode key);
    static void PressMouseButton(int button);
    static void ReleaseMouseButton(int button);
    // Moves the pointer to a position; the difference feeds "Mouse X" and "Mouse Y".
    static void MoveMouse(Vector2 position);
    // Moves the pointer by a delta, as a locked cursor reports motion.
    static void MoveMouseBy(Vector2 delta);
    static void Scroll(Vector2 delta);

    static void BeginTouch(int fingerId, Vector2 position);
    static void MoveTouch(int fingerId, Vector2 position);
    static void EndTouch(int fingerId);
    static void CancelTouch(int fingerId);
};

} // namespace tumblix
