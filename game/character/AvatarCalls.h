// Calls on an avatar's network view mean something only from the avatar's owner: the server checks the
// controller, and the handlers check the sender again.
#pragma once

#include "net/service/NetworkBehaviour.h"

#include <string_view>

namespace character {

// True when the call came from the owner of `behaviour`'s view; otherwise an error line and false.
bool FromAvatarOwner(const tumblix::NetworkBehaviour& behaviour, const tumblix::RpcInfo& info,
                     std::string_view call);

// This client owns the avatar (an object without a network view counts as local).
bool IsLocalAvatar(const tumblix::NetworkBehaviour& behaviour);

} // namespace character
