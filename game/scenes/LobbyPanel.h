// The lobby panel (LobbyManager with its panels, buttons and auto-start countdown), built under a canvas of
// the menu scene. It connects to the networking service whenever it is switched on.
#pragma once

#include "engine/core/GameObject.h"

namespace tumblix::game {

// The panel object "Lobby", active; a menu that opens it later switches it off after building.
GameObject& BuildLobbyPanel(GameObject& canvas);

} // namespace tumblix::game
