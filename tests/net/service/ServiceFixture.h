// The engine on a manual clock with its networking service on an in-process hub, plus scripted peers.
#pragma once

#include "NetTestKit.h"

#include "engine/core/Scene.h"
#include "net/service/NetworkBehaviour.h"
#include "net/service/NetworkService.h"
#include "net/service/NetworkView.h"
#include "tests/support/EngineTest.h"
#include "tests/support/HubFrames.h"

namespace tumblix::testkit {

// The avatar of these tests: records its remote calls and what it knew when it was created.
struct Avatar : NetworkBehaviour {
    std::vector<std::string> heard;
    int32_t viewAtAwake = -1;
    bool mineAtAwake = false;
    Avatar() {
        RegisterRpc("DisableCharacter", &Avatar::DisableCharacter);
        RegisterRpc("RpcSyncRigidbodyVelocities", &Avatar::Sync);
        RegisterRpc("Boom", &Avatar::Boom);
    }
    void Awake() override {
        viewAtAwake = networkView()->ViewID();
        mineAtAwake = networkView()->IsMine();
    }
    void DisableCharacter(bool status, const RpcInfo& info) {
        heard.push_back(std::string("DisableCharacter ") + (status ? "true" : "false") + " from " +
                        std::to_string(info.sender.actor));
    }
    void Sync(std::vector<Vector3> velocities, std::vector<Vector3> angular, float blend) {
        heard.push_back("Sync " + std::to_string(velocities.size()) + " " + std::to_string(angular.size()) +
                        " " + std::to_string(blend));
    }
    void Boom() { throw std::runtime_error("handler failed"); }
};

// A second handler of the same call on the same object, switched off by the template.
struct MeshSwitch : NetworkBehaviour {
    int calls = 0;
    MeshSwitch() { RegisterRpc("DisableCharacter", &MeshSwitch::DisableCharacter); }
    void DisableCharacter(bool) { ++calls; }
};

// Scene manager of the match scene: a view placed in the scene, with a verdict handler.
struct Manager : NetworkBehaviour {
    std::vector<int32_t> passedFrom;
    Manager() { RegisterRpc("PassedShow", &Manager::PassedShow); }
    void PassedShow(const RpcInfo& info) { passedFrom.push_back(info.sender.actor); }
};

class ServiceTest : public tumblix::testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        hub = std::make_unique<Hub>();
        SceneManager::Register("Lobby", 1, [](Scene& s) { s.CreateObject("lobby"); });
        SceneManager::Register("PlayScene", -1, [](Scene& s) {
            GameObject& go = s.CreateObject("manager");
            go.AddComponent<NetworkView>().SetViewID(1);
            go.AddComponent<Manager>();
        });
        Templates::Register("Character", [](GameObject& root) {
            root.AddComponent<NetworkView>();
            root.AddComponent<Avatar>();
            root.AddComponent<MeshSwitch>().SetEnabled(false);
        });
        SceneManager::LoadScene("Lobby");
        NetworkService::Configure(
            {}, [this](const NetworkSettings&) { return hub->Connect(); }, &hub->Clock());
    }
    void TearDown() override {
        EngineTest::TearDown(); // resets the service too
        peers.clear();
        hub.reset();
        Templates::Clear();
    }

    TestClient& Peer(const std::string& nick) {
        peers.push_back(std::make_unique<TestClient>(hub->Clock(), nick));
        peers.back()->conn.Connect(hub->Connect());
        return *peers.back();
    }
    void Frames(int n = 5) { tumblix::testing::HubFrames(*hub, peers, n); }
    // The engine's client connects and creates room R; `others` peers join it.
    void EngineMastersRoom(int others) {
        NetworkService::ConnectUsingSettings();
        Frames();
        NetworkService::CreateRoom("R", {true, true, 8});
        Frames();
        ASSERT_TRUE(NetworkService::IsMasterClient());
        for (int i = 0; i < others; ++i) {
            TestClient& p = Peer("peer" + std::to_string(i));
            Frames();
            p.conn.JoinRoom("R");
            Frames();
            ASSERT_TRUE(p.conn.InRoom());
        }
    }
    // A peer creates room R and the engine's client joins it.
    TestClient& PeerMastersRoom() {
        TestClient& p = Peer("host");
        Frames();
        p.conn.CreateRoom("R", {true, true, 8});
        NetworkService::ConnectUsingSettings();
        Frames();
        NetworkService::JoinRoom("R");
        Frames();
        EXPECT_TRUE(NetworkService::InRoom());
        return p;
    }

    std::unique_ptr<Hub> hub;
    std::vector<std::unique_ptr<TestClient>> peers;
};

} // namespace tumblix::testkit
