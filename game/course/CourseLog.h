// The one line an obstacle logs when a reference it needs is missing; the obstacle then does nothing.
#pragma once

#include "engine/core/Component.h"

#include <string_view>

namespace tumblix::game {

void LogInert(const Component& obstacle, std::string_view missing);

} // namespace tumblix::game
