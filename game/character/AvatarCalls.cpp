/*
 * Compares actor numbers to tell whether a remote call came from an avatar's owner, and asks the
 * network view whether this client is that owner.
 */
#include "game/character/AvatarCalls.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "net/service/NetworkView.h"

#include <string>

namespace character {

bool FromAvatarOwner(const tumblix::NetworkBehaviour& behaviour, const tumblix::RpcInfo& info,
                     std::string_view call) {
    const tumblix::NetworkView* view = behaviour.networkView();
    // Sender 0 is refused before the comparison, so it can't pass as the owner of a view whose
    // owner number is also 0.
    if (view && info.sender.actor != 0 && info.sender.actor == view->OwnerActorNr()) return true;
    tumblix::Debug::LogError("character: '" + std::string(call) + "' from player " +
                             std::to_string(info.sender.actor) + " on '" + behaviour.gameObject().name() +
                             "', which that player does not own; ignored");
    return false;
}

bool IsLocalAvatar(const tumblix::NetworkBehaviour& behaviour) {
    const tumblix::NetworkView* view = behaviour.networkView();
    return !view || view->IsMine();
}

} // namespace character
