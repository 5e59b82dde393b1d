// A test driver for screenshots of panels: presses a list of UI objects in order through the UI driver
// (each once it is on screen, a few frames apart), then has the window take its screenshot, and writes
// what the UI drew in that frame (labels and images with their boxes) as JSON lines beside it.
#pragma once

#include <string>
#include <vector>

namespace tumblix {
class Window;
}

namespace tumblix::client {

struct UiScriptSettings {
    // Names or paths as UiDriver::Find takes them; "Path#k" presses the k-th child of Path where it shows;
    // "see:Path" waits until it shows and presses nothing.
    std::vector<std::string> clicks;
    std::string screenshot;          // PNG written after the last click has settled
    std::string report;              // JSON lines of what the screenshot's frame drew
};

class UiScript {
public:
    // Hooks into the engine's frame; the window must outlive the run.
    static void Start(const UiScriptSettings& settings, Window& window);
    // After the run: writes the report; false when it cannot, or when a click was never made.
    static bool Finish(const Window& window);
};

} // namespace tumblix::client
