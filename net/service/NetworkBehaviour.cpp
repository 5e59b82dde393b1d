/*
 * Finds the object's view, runs stored remote-call handlers by name, and joins the service's
 * callback list when a component is enabled, leaving it when disabled.
 */
#include "net/service/NetworkBehaviour.h"

#include "engine/core/GameObject.h"
#include "net/service/NetworkService.h"
#include "net/service/NetworkView.h"

namespace tumblix {

NetworkView* NetworkBehaviour::networkView() const {
    return GetComponent<NetworkView>();
}

std::string NetworkBehaviour::InvokeRpc(const std::string& name, const std::vector<PropertyValue>& args,
                                        const RpcInfo& info) {
    // Uses find because operator[] would add an empty handler under an unknown name.
    auto it = rpcs_.find(name);
    if (it == rpcs_.end()) return "no handler";
    return it->second(args, info);
}

void NetworkCallbacksBehaviour::OnEnable() {
    NetworkService::AddCallbackTarget(this);
}
void NetworkCallbacksBehaviour::OnDisable() {
    NetworkService::RemoveCallbackTarget(this);
}

} // namespace tumblix
