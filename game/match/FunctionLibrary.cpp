/*
 * Works out where the local player stands at the start and after a fall, and whom a collider
 * belongs to. Positions come from the room's player count, the player's slot property and the
 * checkpoint statics. The collider queries look for a network view on the object first and then on
 * the character behind it; IsLocalAvatar narrows the result to this client's player, while
 * CrossingView accepts other owners too.
 */
#include "game/match/FunctionLibrary.h"

#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "game/character/Character.h"
#include "game/match/TumblixGame.h"
#include "net/service/NetworkService.h"
#include "net/service/NetworkView.h"

using namespace tumblix;

std::int32_t FunctionLibrary::GetPlayerID() {
    const NetPlayer me = NetworkService::LocalPlayer();
    const std::int32_t* slot = Find<std::int32_t>(me.props, TumblixGame::ShowStartID);
    return slot ? *slot : 0;
}

Vector3 FunctionLibrary::GetMyStartSpawnLocation(const Transform* origin) {
    const RoomInfo* room = NetworkService::CurrentRoom();
    const int players = room ? room->playerCount : 0;
    const int p = players <= 14 ? 10 : 5;
    const int s = GetPlayerID();
    if (s < 0 || s >= 3 * p) return Vector3(0);
    const int line = s / p, place = s % p;
    const Vector3 at = origin ? origin->position() : Vector3(0);
    const Vector3 forward = origin ? origin->forward() : Vector3(0, 0, 1);
    const Vector3 right = origin ? origin->right() : Vector3(1, 0, 0);
    return at + forward * (1.5f * static_cast<float>(place - p / 2)) +
           right * (1.5f * static_cast<float>(line - 1));
}

Vector3 FunctionLibrary::GetCheckPointLocation() {
    const Vector3 c = TumblixGame::GameplayCheckPoint;
    const Vector3 z = TumblixGame::GameplayCheckPointSpawnZone;
    // The spread is a half-width: centre x 10 with z.x = 2 gives 8 to 12. The height stays the
    // checkpoint's.
    const float dx = Random::Range(-z.x, z.x);
    const float dz = Random::Range(-z.z, z.z);
    return {c.x + dx, c.y, c.z + dz};
}

void FunctionLibrary::LeaveGame() {
    if (NetworkService::InRoom()) NetworkService::LeaveRoom();
    SceneManager::LoadScene("MainMenu");
}

bool IsLocalAvatar(const Collider* other) {
    if (!other) return false;
    const NetworkView* view = other->gameObject().GetComponent<NetworkView>();
    // A body of the avatar's ragdoll, while it is off balance, is the avatar too.
    if (!view)
        if (const Character* avatar = Character::FromCollider(other))
            view = avatar->GetComponent<NetworkView>();
    if (!view || view->IsRoomView()) return false;
    const std::int32_t me = NetworkService::LocalPlayer().actor;
    // Actor 0 is refused, so a view whose owner number is 0 cannot match a client that has no
    // number.
    return me != 0 && view->OwnerActorNr() == me;
}

NetworkView* CrossingView(const Collider* other) {
    if (!other) return nullptr;
    if (NetworkView* view = other->gameObject().GetComponent<NetworkView>()) return view;
    Character* avatar = Character::OwnerOf(other);
    return avatar ? avatar->GetComponent<NetworkView>() : nullptr;
}
