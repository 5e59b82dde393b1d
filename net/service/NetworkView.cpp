/*
 * Ties an object to its network identity and carries named calls in and out under its view id. The
 * id comes from the spawn the service has pending when the view is constructed, or later from
 * SetViewID for a view placed in a scene, and the view registers with NetworkService in both
 * cases. Outgoing calls need that id and a joined room; arriving ones are matched by name against
 * the object's components. An owner of 0 stands for the room, so control is worked out from the
 * current master at each query.
 */
#include "net/service/NetworkView.h"

#include "engine/core/GameObject.h"
#include "engine/core/Lifecycle.h"
#include "engine/core/Log.h"
#include "net/service/NetworkBehaviour.h"
#include "net/service/NetworkService.h"

namespace tumblix {

NetworkView::NetworkView() {
    // A spawn with view 0 means no networked object is being built: the view then stays
    // unregistered, with id 0, until SetViewID.
    const NetworkService::Spawn spawn = NetworkService::TakeSpawn();
    if (spawn.view != 0) {
        viewId_ = spawn.view;
        owner_ = spawn.owner;
        spawned_ = true;
        NetworkService::Register(*this);
    }
}

NetworkView::~NetworkView() {
    if (viewId_ != 0) NetworkService::Unregister(*this);
}

void NetworkView::SetViewID(int32_t id) {
    if (spawned_) {
        Debug::LogError("net: the view id of a networked object is the service's to give");
        return;
    }
    if (id <= 0 || id >= kViewsPerActor) {
        Debug::LogError("net: a view placed in a scene takes an id from 1 to " +
                        std::to_string(kViewsPerActor - 1) + ", not " + std::to_string(id));
        return;
    }
    // Unregister is given only the view, so it runs while viewId_ still holds the old id.
    if (viewId_ != 0) NetworkService::Unregister(*this);
    viewId_ = id;
    owner_ = 0;
    NetworkService::Register(*this);
}

void NetworkView::OnDestroy() {
    // viewId_ is kept here, so the destructor calls Unregister again for the same view; Unregister
    // has to accept that.
    if (viewId_ != 0) NetworkService::Unregister(*this);
}

int32_t NetworkView::ControllerActorNr() const {
    // With owner 3 the answer is 3; with owner 0 and master 2 it is 2; with owner 0 and no room it
    // is 0.
    if (owner_ != 0) return owner_;
    const RoomInfo* room = NetworkService::CurrentRoom();
    return room ? room->master : 0;
}

bool NetworkView::IsMine() const {
    const int32_t me = NetworkService::LocalPlayer().actor;
    // Without the test for 0, a room view outside a room, whose controller is 0, would match a
    // local actor number of 0.
    return me != 0 && ControllerActorNr() == me;
}

std::optional<NetPlayer> NetworkView::Owner() const {
    if (owner_ == 0) return std::nullopt;
    return NetworkService::FindPlayer(owner_);
}

std::optional<NetPlayer> NetworkView::Controller() const {
    return NetworkService::FindPlayer(ControllerActorNr());
}

void NetworkView::Send(const std::string& name, CallTarget target, int32_t actor,
                       std::vector<PropertyValue> args, Channel channel) {
    ClientConnection* conn = NetworkService::Connection();
    if (viewId_ == 0) {
        Debug::LogError("net: call '" + name + "' on '" + gameObject().name() + "', whose view has no id");
        return;
    }
    if (!conn || !conn->InRoom()) {
        Debug::LogError("net: call '" + name + "' needs a room");
        return;
    }
    conn->Call(viewId_, name, target, actor, args, channel);
}

void NetworkView::Dispatch(const NetCall& call) {
    RpcInfo info;
    info.viewId = viewId_;
    // A sender no longer found in the player list still reaches the handlers by its actor number.
    if (auto sender = NetworkService::FindPlayer(call.sender))
        info.sender = *sender;
    else
        info.sender.actor = call.sender;
    // Switched-off components get their calls too, as the game relies on. A handler may add components
    // to the object (which moves its list), so the handlers are the ones there when the call came.
    std::vector<Ref<NetworkBehaviour>> handlers;
    for (const auto& c : gameObject().components())
        if (auto* nb = dynamic_cast<NetworkBehaviour*>(c.get()); nb && nb->HasRpc(call.name))
            handlers.emplace_back(nb);
    if (handlers.empty()) {
        Debug::LogError("net: no component of '" + gameObject().name() + "' handles the call '" + call.name +
                        "'");
        return;
    }
    for (const auto& handler : handlers) {
        NetworkBehaviour* nb = handler.get();
        // A handler that ran earlier in this loop may have destroyed this component.
        if (!nb) continue;
        std::string why;
        Lifecycle::GuardCall([&] { why = nb->InvokeRpc(call.name, call.args, info); });
        if (!why.empty())
            Debug::LogError("net: call '" + call.name + "' on '" + gameObject().name() + "' not run: " + why);
    }
}

} // namespace tumblix
