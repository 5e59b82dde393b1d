// The network view: the identity of a networked object (view id, owner, controller) and its remote calls,
// which reach every networked component of its object by name, switched off or not.
#pragma once

#include "engine/core/Component.h"
#include "net/Client.h"

#include <optional>
#include <string>
#include <vector>

namespace tumblix {

enum class RpcTarget { All, Others };

namespace detail {
inline PropertyValue ToValue(int32_t v) {
    return v;
}
inline PropertyValue ToValue(bool v) {
    return v;
}
inline PropertyValue ToValue(float v) {
    return v;
}
inline PropertyValue ToValue(double v) {
    return static_cast<float>(v);
}
inline PropertyValue ToValue(const char* v) {
    return std::string(v);
}
inline PropertyValue ToValue(std::string v) {
    return v;
}
template <class T> PropertyValue ToValue(std::vector<T> v) {
    return v;
}
} // namespace detail

class NetworkView : public Component {
public:
    // A view made while the service builds a networked object takes that object's id and owner.
    NetworkView();
    ~NetworkView() override;

    int32_t ViewID() const { return viewId_; }
    // For views placed in scenes, 1 to 99999, the same on every client; the master controls them.
    void SetViewID(int32_t id);
    int32_t OwnerActorNr() const { return owner_; }
    bool IsRoomView() const { return owner_ == 0; } // a room object or a view placed in a scene
    bool IsSceneView() const { return viewId_ > 0 && viewId_ < kViewsPerActor; }
    bool IsSpawned() const { return spawned_; } // built by the service from a template
    int32_t ControllerActorNr() const;          // the owner; the master for room and scene views
    bool IsMine() const;                        // this client controls the view
    std::optional<NetPlayer> Owner() const;
    std::optional<NetPlayer> Controller() const;

    // Remote calls: to everyone (this client included), to the others, or to one player.
    template <class... A> void RPC(const std::string& name, RpcTarget target, A&&... args) {
        Send(name, target == RpcTarget::All ? CallTarget::All : CallTarget::Others, 0,
             {detail::ToValue(std::forward<A>(args))...}, Channel::Reliable);
    }
    template <class... A> void RPC(const std::string& name, const NetPlayer& player, A&&... args) {
        Send(name, CallTarget::One, player.actor, {detail::ToValue(std::forward<A>(args))...},
             Channel::Reliable);
    }
    // On the unreliable channel: for streams where only the newest matters.
    template <class... A> void RpcUnreliable(const std::string& name, RpcTarget target, A&&... args) {
        Send(name, target == RpcTarget::All ? CallTarget::All : CallTarget::Others, 0,
             {detail::ToValue(std::forward<A>(args))...}, Channel::Unreliable);
    }
    void Send(const std::string& name, CallTarget target, int32_t actor, std::vector<PropertyValue> args,
              Channel channel);

    // Runs a call that arrived: every networked component of this object with a handler of that name.
    void Dispatch(const NetCall& call);

    void OnDestroy() override;

private:
    int32_t viewId_ = 0;
    int32_t owner_ = 0;
    bool spawned_ = false; // made by the service from a template
};

} // namespace tumblix
