// The lobby panel (LobbyManager with its panels, buttons and auto-start countdown), built under a canvas of
// the menu scene. It connects to the networking service whenever it is shown.
#pragma once

#include "engine/core/GameObject.h"

namespace tumblix::game {

// The panel object "Lobby", built hidden: showing it connects.
GameObject& BuildLobbyPanel(GameObject& canvas);

} // namespace tumblix::game
