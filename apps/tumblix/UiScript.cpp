/*
 * Steps a list of UI presses through the engine's frames, one state check per frame. Start resets
 * the shared State and hooks Step at the start of the frame; Step waits for an object, lets it
 * settle, presses it and moves on, and once the list is done asks the window for a screenshot.
 * Finish unhooks Step and turns the progress, and the window's record of what it drew, into a
 * result and a report.
 */
#include "apps/tumblix/UiScript.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/window/Window.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiDriver.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>

namespace tumblix::client {
namespace {

constexpr long kSettleFrames = 20; // after a click: tweens and panel switches run their course

struct State {
    UiScriptSettings settings;
    std::size_t next = 0;
    long waitUntil = 0;
    bool seen = false; // the next object is on screen; pressed once it has settled
    bool shotAsked = false;
    CallbackToken token;
};

State& S() {
    static State s;
    return s;
}

// "Path" or "Path#k": the k-th child (from 0) of the object at Path.
GameObject* Target(const std::string& name) {
    // "List#2" finds List and gives its third child. A k past the last child gives null, which
    // Step treats as not on screen yet.
    const auto hash = name.find('#');
    GameObject* go = UiDriver::Find(name.substr(0, hash));
    if (!go || hash == std::string::npos) return go;
    const auto& children = go->transform().children();
    const std::size_t k = static_cast<std::size_t>(std::atoi(name.c_str() + hash + 1));
    return k < children.size() ? &children[k]->gameObject() : nullptr;
}

void Step(Window& window) {
    State& s = S();
    const long frame = Time::frameCount();
    // The wait applies to whatever comes next. An object first seen at frame 100 is pressed at
    // 120, and the following one is looked for from 140.
    if (s.shotAsked || frame < s.waitUntil) return;
    if (s.next == s.settings.clicks.size()) {
        window.ScreenshotAt(frame + kSettleFrames, s.settings.screenshot);
        s.shotAsked = true;
        return;
    }
    const std::string& step = s.settings.clicks[s.next];
    const bool look = step.rfind("see:", 0) == 0; // wait for it to show, press nothing
    const std::string name = look ? step.substr(4) : step;
    GameObject* go = Target(name);
    // There is no time limit here: the script stays on this step until the run ends, and Finish
    // then names it as never reached.
    if (!go || !go->activeInHierarchy()) return;
    if (!s.seen) {
        s.seen = true; // its scene's first-frame steps wire it
        s.waitUntil = frame + kSettleFrames;
        return;
    }
    s.seen = false;
    UiResult r = UiResult::NotFound;
    if (look) {
        r = UiResult::Delivered;
    } else if (name.find('#') == std::string::npos) {
        r = UiDriver::Click(name);
    } else if (auto* rt = go->GetComponent<RectTransform>()) {
        // Pool members share a name: pressed where they show, as a player's pointer would.
        const Vector3 at = rt->WorldPoint({0.5f, 0.5f});
        r = UiDriver::PointerDown({at.x, at.y});
        // The release is sent only for a press that landed on something.
        if (r == UiResult::Delivered) r = UiDriver::PointerUp();
    }
    Debug::Log("ui script: " + step + ": " + ToString(r));
    ++s.next;
    s.waitUntil = frame + kSettleFrames;
}

} // namespace

void UiScript::Start(const UiScriptSettings& settings, Window& window) {
    State& s = S();
    s = {};
    s.settings = settings;
    // Recording has to be on before the screenshot's frame is drawn, since Finish reads the record
    // afterwards.
    window.RecordUi(!settings.report.empty());
    s.token = Engine::AddSystem(Phase::FrameStart, 0, [&window] { Step(window); });
}

bool UiScript::Finish(const Window& window) {
    State& s = S();
    Engine::RemoveSystem(s.token);
    bool ok = true;
    if (s.next < s.settings.clicks.size()) {
        Debug::LogError("ui script: never reached " + s.settings.clicks[s.next]);
        ok = false;
    }
    if (s.settings.report.empty()) return ok;
    std::ofstream out(s.settings.report);
    for (const UiDrawn& d : window.uiDrawn()) {
        nlohmann::json line{
            {"kind", d.kind == UiDrawn::Kind::Text ? "text" : "image"},
            {"path", d.path},
            {"text", d.text},
            {"box", {d.box.x, d.box.y, d.box.width, d.box.height}},
            {"color", {d.color.r, d.color.g, d.color.b, d.color.a}},
        };
        if (d.kind == UiDrawn::Kind::Text) line["px"] = d.pixels;
        if (d.missing) line["missing"] = true;
        out << line.dump() << "\n";
    }
    // One check after the loop covers both a file that did not open and a failed write.
    if (!out) {
        Debug::LogError("ui script: cannot write " + s.settings.report);
        return false;
    }
    return ok;
}

} // namespace tumblix::client
