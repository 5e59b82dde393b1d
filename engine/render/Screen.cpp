#include "engine/render/Screen.h"

#include "engine/core/Engine.h"

#include <algorithm>

namespace tumblix {

namespace {
int gWidth = Screen::kDefaultWidth;
int gHeight = Screen::kDefaultHeight;
// Tests that resize start the next test from the default.
const CallbackToken gReset =
    Engine::onReset().Add([] { Screen::SetSize(Screen::kDefaultWidth, Screen::kDefaultHeight); });
} // namespace

int Screen::width() {
    return gWidth;
}

int Screen::height() {
    return gHeight;
}

void Screen::SetSize(int width, int height) {
    gWidth = std::max(width, 1);
    gHeight = std::max(height, 1);
}

} // namespace tumblix
