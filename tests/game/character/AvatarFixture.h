// The networked avatar over the in-process hub: the engine's client with the game's "Character" template,
// scripted peers as the other players, and a floor to stand on.
#pragma once

#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "game/character/Character.h"
#include "game/character/CharacterController.h"
#include "game/character/CharacterTemplate.h"
#include "net/service/TransformSync.h"
#include "tests/net/service/ServiceFixture.h"

namespace tumblix::testkit {

class AvatarTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        game::RegisterCharacterTemplate();
    }

    // The engine's client links to the hub under these conditions (before it connects).
    void EngineLink(const LinkConditions& conditions) {
        NetworkService::Configure(
            {}, [this, conditions](const NetworkSettings&) { return hub->Connect(conditions); },
            &hub->Clock());
    }

    // A scripted peer on a link with these conditions.
    TestClient& LossyPeer(const std::string& nick, const LinkConditions& conditions) {
        peers.push_back(std::make_unique<TestClient>(hub->Clock(), nick));
        peers.back()->conn.Connect(hub->Connect(conditions));
        return *peers.back();
    }

    static GameObject& Floor(float top = 0, float size = 40) {
        GameObject& g = GameObject::Create("Floor");
        g.transform().SetPosition(Vector3(0, top - 0.5f, 0));
        g.AddComponent<BoxCollider>(Vector3(size, 1, size));
        return g;
    }

    static Character* AvatarOf(int32_t view) {
        NetworkView* v = NetworkService::FindView(view);
        return v ? v->GetComponent<Character>() : nullptr;
    }

    // Calls a handler on `target` as if `sender` had sent it, past the server's own check.
    static std::string Forge(NetworkBehaviour& target, const std::string& name,
                             std::vector<PropertyValue> args, int32_t sender) {
        RpcInfo info;
        info.sender.actor = sender;
        info.viewId = target.networkView()->ViewID();
        return target.InvokeRpc(name, args, info);
    }

    // The calls of that name a peer has heard.
    static std::vector<NetCall> Heard(const TestClient& peer, const std::string& name) {
        std::vector<NetCall> out;
        for (const NetCall& c : peer.events.calls)
            if (c.name == name) out.push_back(c);
        return out;
    }
};

} // namespace tumblix::testkit
