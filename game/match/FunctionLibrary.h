// Placement rules of the match: the local player's start slot and its place on a map's start grid, a random
// respawn point in the last checkpoint's zone, and leaving the match.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/math/Types.h"

namespace tumblix {
class Collider;
class NetworkView;
} // namespace tumblix

#include <cstdint>

class FunctionLibrary {
public:
    // The local player's "SwId", 0 when it has none.
    static std::int32_t GetPlayerID();
    // Three lines of 10 slots (5 in rooms of 15 or more), 1.5 apart; a slot off the grid is the world origin.
    // Without an origin the grid lies at the world origin along the world axes.
    static tumblix::Vector3 GetMyStartSpawnLocation(const tumblix::Transform* SpawnOrigin);
    static tumblix::Vector3 GetCheckPointLocation();
    // Leaves the room when in one, then loads "MainMenu".
    static void LeaveGame();
};

// Whether a collider entering a course trigger is the local player's own avatar: its object carries a
// network view owned by this client's player, or it is a body of that avatar's ragdoll. Room objects (the
// master's launched balls) never are.
bool IsLocalAvatar(const tumblix::Collider* other);

// The network view of the avatar (or networked object) a collider belongs to, whether or not it counts for
// the triggers right now; null for scenery.
tumblix::NetworkView* CrossingView(const tumblix::Collider* other);
