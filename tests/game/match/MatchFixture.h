// One client in-process on the hub with scripted peers as the other players: the engine steps frames on
// its manual clock while the hub's clock moves along with it.
#pragma once

#include "NetTestKit.h"
#include "engine/core/Engine.h"
#include "net/service/NetworkService.h"
#include "sdk/analytics/Analytics.h"
#include "tests/support/EngineTest.h"
#include "tests/support/HubFrames.h"

#include <memory>
#include <string>
#include <vector>

namespace tumblix::testing {

class MatchFixture : public EngineTest {
protected:
    void SetUp() override { StartHub(0); }
    void StartHub(int64_t startMs) {
        EngineTest::SetUp();
        Analytics::Initialize();
        hub = std::make_unique<Hub>(ServerConfig{}, 1, startMs);
        NetworkService::Configure(
            {}, [this](const NetworkSettings&) { return hub->Connect(); }, &hub->Clock());
        NetworkService::SetNickName("me");
    }
    void TearDown() override {
        EngineTest::TearDown();
        peers.clear();
        hub.reset();
    }

    void Frames(int n = 5) { tumblix::testing::HubFrames(*hub, peers, n); }
    void Seconds(double s) { Frames(static_cast<int>(s / 0.02 + 0.5)); }

    testkit::TestClient& Peer(const std::string& nick) {
        peers.push_back(std::make_unique<testkit::TestClient>(hub->Clock(), nick));
        peers.back()->conn.Connect(hub->Connect());
        Frames(2);
        return *peers.back();
    }
    // This client in room "R": created by the first peer when one is given, else by this client.
    void JoinRoom(testkit::TestClient* creator = nullptr) {
        if (creator) {
            creator->conn.CreateRoom("R", {true, true, 8});
            Frames(2);
        }
        NetworkService::ConnectUsingSettings();
        myPeer = hub->LastPeer();
        Frames(2);
        if (creator)
            NetworkService::JoinRoom("R");
        else
            NetworkService::CreateRoom("R", {true, true, 8});
        Frames(2);
        ASSERT_TRUE(NetworkService::InRoom());
    }
    testkit::TestClient& Joiner(const std::string& nick) {
        testkit::TestClient& p = Peer(nick);
        p.conn.JoinRoom("R");
        Frames(2);
        EXPECT_TRUE(p.conn.InRoom()) << nick;
        return p;
    }

    std::unique_ptr<Hub> hub;
    PeerId myPeer = 0;
    std::vector<std::unique_ptr<testkit::TestClient>> peers;
};

} // namespace tumblix::testing
