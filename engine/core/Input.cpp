// The input model and its scripted feed.
#include "engine/core/Input.h"

#include <algorithm>
#include <array>
#include <map>
#include <stdexcept>
#include <string>

namespace tumblix {
namespace {

// Scales mouse movement and scroll into axis values: 20 units of x movement in a frame read as
// 2.0. Scripted axis values bypass it.
constexpr float kMouseSensitivity = 0.1f;
// GetAxisRaw treats any listed name it doesn't test for as the scroll wheel, so a name added here
// needs its own branch there.
constexpr std::string_view kAxes[] = {"Horizontal", "Vertical", "Mouse X", "Mouse Y", "Mouse ScrollWheel"};

// One queued input. value is a position for MoveTo, TouchBegin and TouchMove, but a delta for
// MoveBy and Scroll. InputSource fills the fields by position, so their order matters.
struct Event {
    enum Kind { KeyDown, KeyUp, MoveTo, MoveBy, Scroll, TouchBegin, TouchMove, TouchEnd, TouchCancel } kind;
    KeyCode key = KeyCode::None;
    Vector2 value{};
    int finger = 0;
};

constexpr size_t kKeys = static_cast<size_t>(KeyCode::Count);

// Everything Input, Cursor and InputSource share. held lasts until a release is applied; down, up,
// mouseDelta and scroll describe one frame and are cleared by NewFrame.
struct State {
    std::array<bool, kKeys> held{}, down{}, up{};
    std::vector<Event> queue;
    // The transparent comparator lets find take a string_view without building a string.
    std::map<std::string, float, std::less<>> scripted;
    Vector2 mouse{}, mouseDelta{}, scroll{};
    std::vector<Touch> touches;
    CursorLockMode lock = CursorLockMode::None;
    bool visible = true;
};

State& S() {
    static State s;
    return s;
}

// Does no range check; callers test Valid first or use a code from MouseKey.
size_t Index(KeyCode key) {
    return static_cast<size_t>(key);
}
bool Valid(KeyCode key) {
    return key > KeyCode::None && key < KeyCode::Count;
}

// Relies on the three mouse codes being consecutive: button 2 becomes Mouse0 + 2.
KeyCode MouseKey(int button) {
    if (button < 0 || button > 2)
        throw std::invalid_argument("Input: no mouse button " + std::to_string(button) + " (0, 1 or 2)");
    return static_cast<KeyCode>(Index(KeyCode::Mouse0) + button);
}

void CheckAxis(std::string_view name) {
    if (std::find(std::begin(kAxes), std::end(kAxes), name) == std::end(kAxes))
        throw std::invalid_argument("Input: unknown axis \"" + std::string(name) + "\"");
}

void Queue(Event e) {
    S().queue.push_back(e);
}

// Two keys for the same direction count once, and opposite directions cancel: D with RightArrow
// gives 1, adding A gives 0.
float KeyAxis(KeyCode plus1, KeyCode plus2, KeyCode minus1, KeyCode minus2) {
    const State& s = S();
    float v = 0;
    if (s.held[Index(plus1)] || s.held[Index(plus2)]) v += 1;
    if (s.held[Index(minus1)] || s.held[Index(minus2)]) v -= 1;
    return v;
}

// The pointer goes into the touches vector, so adding or erasing a touch can invalidate it.
Touch* FindTouch(int finger) {
    for (Touch& t : S().touches)
        if (t.fingerId == finger) return &t;
    return nullptr;
}

// False when the event must wait for the next frame, so a touch is seen in every phase it went through.
bool ApplyTouch(const Event& e) {
    Touch* t = FindTouch(e.finger);
    switch (e.kind) {
    case Event::TouchBegin:
        if (!t) {
            S().touches.push_back(Touch{e.finger, e.value, {}, TouchPhase::Began});
            return true;
        }
        // A second begin for a live finger is consumed without effect. If the touch has ended, the
        // begin waits until NewFrame has erased the old entry.
        return t->phase != TouchPhase::Ended && t->phase != TouchPhase::Canceled;
    case Event::TouchMove:
        if (!t || t->phase == TouchPhase::Ended || t->phase == TouchPhase::Canceled) return !t;
        // Taken before position is overwritten, so several moves add up: 10 to 14 to 20 gives 4 +
        // 6 = 10.
        t->deltaPosition += e.value - t->position;
        t->position = e.value;
        // A touch that begins and moves in one frame still reports Began.
        if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
        return true;
    default:
        if (!t) return true;
        // The end waits a frame; otherwise it would overwrite Began before anyone could read it.
        if (t->phase == TouchPhase::Began) return false;
        if (t->phase != TouchPhase::Ended && t->phase != TouchPhase::Canceled)
            t->phase = e.kind == Event::TouchEnd ? TouchPhase::Ended : TouchPhase::Canceled;
        return true;
    }
}

} // namespace

float Input::GetAxisRaw(std::string_view name) {
    CheckAxis(name);
    const State& s = S();
    // A scripted value wins over the devices, even when it is 0.
    if (auto it = s.scripted.find(name); it != s.scripted.end()) return it->second;
    if (name == "Horizontal") return KeyAxis(KeyCode::D, KeyCode::RightArrow, KeyCode::A, KeyCode::LeftArrow);
    if (name == "Vertical") return KeyAxis(KeyCode::W, KeyCode::UpArrow, KeyCode::S, KeyCode::DownArrow);
    if (name == "Mouse X") return s.mouseDelta.x * kMouseSensitivity;
    if (name == "Mouse Y") return s.mouseDelta.y * kMouseSensitivity;
    return s.scroll.y * kMouseSensitivity;
}

float Input::GetAxis(std::string_view name) {
    return GetAxisRaw(name);
}

bool Input::GetKey(KeyCode key) {
    return Valid(key) && S().held[Index(key)];
}
bool Input::GetKeyDown(KeyCode key) {
    return Valid(key) && S().down[Index(key)];
}
bool Input::GetKeyUp(KeyCode key) {
    return Valid(key) && S().up[Index(key)];
}

// Mouse buttons count too, as they share the key array.
bool Input::anyKey() {
    const auto& held = S().held;
    return std::find(held.begin(), held.end(), true) != held.end();
}

bool Input::anyKeyDown() {
    const auto& down = S().down;
    return std::find(down.begin(), down.end(), true) != down.end();
}

bool Input::GetMouseButton(int button) {
    return GetKey(MouseKey(button));
}
bool Input::GetMouseButtonDown(int button) {
    return GetKeyDown(MouseKey(button));
}
bool Input::GetMouseButtonUp(int button) {
    return GetKeyUp(MouseKey(button));
}

Vector3 Input::mousePosition() {
    return Vector3(S().mouse, 0.0f);
}
Vector2 Input::mouseScrollDelta() {
    return S().scroll;
}

int Input::touchCount() {
    return static_cast<int>(S().touches.size());
}

// index is a place in the current list, not a finger id, and can shift when NewFrame erases ended
// touches.
Touch Input::GetTouch(int index) {
    if (index < 0 || index >= touchCount())
        throw std::out_of_range("Input: no touch " + std::to_string(index) + " of " +
                                std::to_string(touchCount()));
    return S().touches[static_cast<size_t>(index)];
}

// Queued input becomes visible only here. One-frame values are cleared first, then events are
// applied in the order they were queued.
void Input::NewFrame() {
    State& s = S();
    s.down.fill(false);
    s.up.fill(false);
    s.mouseDelta = {};
    s.scroll = {};
    std::erase_if(s.touches, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
    for (Touch& t : s.touches) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {};
    }

    std::vector<Event> events;
    // Held-back events are pushed onto s.queue during the loop, so the batch is moved out first.
    // They also stay ahead of anything queued later.
    events.swap(s.queue);
    std::vector<int> waiting; // fingers with an event held back; their later events wait too
    for (const Event& e : events) {
        switch (e.kind) {
        case Event::KeyDown:
            // A repeated press raises no new down. A press and release in one batch set both down
            // and up, leaving held false.
            if (!s.held[Index(e.key)]) {
                s.held[Index(e.key)] = true;
                s.down[Index(e.key)] = true;
            }
            break;
        case Event::KeyUp:
            if (s.held[Index(e.key)]) {
                s.held[Index(e.key)] = false;
                s.up[Index(e.key)] = true;
            }
            break;
        case Event::MoveTo:
            // The delta needs the old position, so it comes before the assignment.
            s.mouseDelta += e.value - s.mouse;
            s.mouse = e.value;
            break;
        case Event::MoveBy:
            s.mouseDelta += e.value;
            // A locked cursor stays put while its movement still reaches the mouse axes. The lock
            // mode is read now, not when the move was queued.
            if (s.lock != CursorLockMode::Locked) s.mouse += e.value;
            break;
        case Event::Scroll:
            s.scroll += e.value;
            break;
        default:
            // Begin, end, begin for one finger in a single batch takes three frames: Began, then
            // Ended, then Began again. The waiting test comes first so that a later event can't
            // overtake a held one.
            if (std::find(waiting.begin(), waiting.end(), e.finger) != waiting.end() || !ApplyTouch(e)) {
                waiting.push_back(e.finger);
                s.queue.push_back(e);
            }
            break;
        }
    }
}

// Also drops queued events, scripted axes and the cursor settings.
void Input::Reset() {
    S() = State{};
}

CursorLockMode Cursor::lockState() {
    return S().lock;
}
void Cursor::SetLockState(CursorLockMode mode) {
    S().lock = mode;
}
bool Cursor::visible() {
    return S().visible;
}
void Cursor::SetVisible(bool visible) {
    S().visible = visible;
}

// Takes effect at once, without the queue, and lasts across frames until ClearAxis or Reset.
void InputSource::SetAxis(std::string_view name, float value) {
    CheckAxis(name);
    S().scripted[std::string(name)] = value;
}

void InputSource::ClearAxis(std::string_view name) {
    CheckAxis(name);
    if (auto it = S().scripted.find(name); it != S().scripted.end()) S().scripted.erase(it);
}

// Invalid keys are dropped here because NewFrame indexes the key arrays unchecked.
void InputSource::PressKey(KeyCode key) {
    if (Valid(key)) Queue({Event::KeyDown, key});
}
void InputSource::ReleaseKey(KeyCode key) {
    if (Valid(key)) Queue({Event::KeyUp, key});
}
// A bad button throws from MouseKey before anything is queued.
void InputSource::PressMouseButton(int button) {
    Queue({Event::KeyDown, MouseKey(button)});
}
void InputSource::ReleaseMouseButton(int button) {
    Queue({Event::KeyUp, MouseKey(button)});
}
void InputSource::MoveMouse(Vector2 position) {
    Queue({Event::MoveTo, KeyCode::None, position});
}
void InputSource::MoveMouseBy(Vector2 delta) {
    Queue({Event::MoveBy, KeyCode::None, delta});
}
void InputSource::Scroll(Vector2 delta) {
    Queue({Event::Scroll, KeyCode::None, delta});
}
void InputSource::BeginTouch(int fingerId, Vector2 position) {
    Queue({Event::TouchBegin, KeyCode::None, position, fingerId});
}
void InputSource::MoveTouch(int fingerId, Vector2 position) {
    Queue({Event::TouchMove, KeyCode::None, position, fingerId});
}
// Carries no position; the touch keeps its last one.
void InputSource::EndTouch(int fingerId) {
    Queue({Event::TouchEnd, KeyCode::None, {}, fingerId});
}
void InputSource::CancelTouch(int fingerId) {
    Queue({Event::TouchCancel, KeyCode::None, {}, fingerId});
}

} // namespace tumblix
