// The networking service's callbacks that components receive while registered (on enable, off on disable).
#pragma once

#include "net/Client.h"

#include <string>

namespace tumblix {

class NetworkCallbacks {
public:
    virtual ~NetworkCallbacks() = default;
    virtual void OnConnectedToMaster() {}
    virtual void OnJoinRandomFailed(ErrorCode /*code*/, const std::string& /*message*/) {}
    virtual void OnCreatedRoom() {} // on the creating client, before OnJoinedRoom
    virtual void OnCreateRoomFailed(ErrorCode /*code*/, const std::string& /*message*/) {}
    virtual void OnJoinRoomFailed(ErrorCode /*code*/, const std::string& /*message*/) {}
    virtual void OnJoinedRoom() {}
    virtual void OnPlayerEnteredRoom(const NetPlayer& /*player*/) {}
    virtual void OnPlayerLeftRoom(const NetPlayer& /*player*/) {}
    // Every write, this client's own included, with the keys it changed.
    virtual void OnRoomPropertiesChanged(const Properties& /*changed*/) {}
    virtual void OnPlayerPropertiesChanged(const NetPlayer& /*target*/, const Properties& /*changed*/) {}
    virtual void OnMasterClientSwitched(const NetPlayer& /*newMaster*/) {}
    virtual void OnLeftRoom() {}
    virtual void OnDisconnected(DisconnectCause /*cause*/) {}
};

} // namespace tumblix
