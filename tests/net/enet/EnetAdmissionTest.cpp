// Connection floods against the ENet server: half-open connections from many addresses, silent and
// hello-only connections from one, and a full server. A real player still gets in.
#include "net/enet/Enet.h"

#include "NetTestKit.h"

#include <enet/enet.h>

#include <functional>

using namespace tumblix;
using namespace tumblix::testkit;

namespace {

// Raw ENet hosts playing the attacker, each bound to an address of its own on 127.0.0.0/8.
class Attacker {
public:
    ~Attacker() {
        for (ENetHost* h : hosts_)
            enet_host_destroy(h);
    }
    // `count` connects from 127.<a>.<b>.<c>, starting at host number `first`; false when it cannot bind.
    ENetHost* From(uint32_t number, size_t connects, uint16_t port) {
        char ip[32];
        std::snprintf(ip, sizeof ip, "127.%u.%u.%u", 10 + number / 65536, (number / 256) % 256,
                      1 + number % 254);
        ENetAddress self{};
        enet_address_set_host_ip(&self, ip);
        ENetHost* h = enet_host_create(&self, connects, kChannelCount, 0, 0);
        if (!h) return nullptr;
        hosts_.push_back(h);
        ENetAddress server{};
        enet_address_set_host_ip(&server, "127.0.0.1");
        server.port = port;
        for (size_t i = 0; i < connects; ++i)
            enet_host_connect(h, &server, kChannelCount, 0);
        enet_host_flush(h);
        return h;
    }

private:
    std::vector<ENetHost*> hosts_;
};

class EnetAdmissionTest : public ::testing::Test {
protected:
    void Start(EnetServer::Settings settings) {
        settings.bindAddress = "127.0.0.1";
        settings.port = 0;
        server = std::make_unique<EnetServer>(ServerConfig{}, settings, clock);
        std::string error;
        ASSERT_TRUE(server->Start(&error)) << error;
    }
    TestClient& Add(const std::string& nick) {
        clients.push_back(std::make_unique<TestClient>(clock, nick));
        clients.back()->conn.Connect(std::make_unique<EnetClientLink>("127.0.0.1", server->Port()));
        return *clients.back();
    }
    bool Until(const std::function<bool()>& done, int64_t timeoutMs, const std::function<void()>& also = {}) {
        const int64_t until = clock.NowMs() + timeoutMs;
        while (clock.NowMs() < until) {
            server->Service(1);
            for (auto& c : clients)
                c->conn.Service();
            if (also) also();
            if (done()) return true;
        }
        return false;
    }
    // A player connects and creates a room; how long it took, or -1 when it did not get in within 2 s.
    int64_t RealPlayerJoins(const std::function<void()>& also = {}) {
        const int64_t start = clock.NowMs();
        TestClient& p = Add("real");
        if (!Until([&] { return p.conn.IsConnected(); }, 2000, also)) return -1;
        p.conn.CreateRoom("Real", {true, true, 8});
        if (!Until([&] { return p.conn.InRoom(); }, 2000 - (clock.NowMs() - start), also)) return -1;
        return clock.NowMs() - start;
    }

    SteadyMsClock clock;
    std::unique_ptr<EnetServer> server;
    std::vector<std::unique_ptr<TestClient>> clients;
};

TEST_F(EnetAdmissionTest, HalfOpenFloodFromManyAddressesClearsInTime) {
    Start({});
    LogCapture log;
    Attacker attacker;
    // More connect datagrams than the transport has slots, none of them ever completing the handshake.
    for (uint32_t n = 0; n < 280; ++n) {
        ASSERT_NE(attacker.From(n, 16, server->Port()), nullptr) << "cannot bind loopback address " << n;
        server->Service(0); // before the socket's buffer overflows
    }
    server->Service(0);
    EXPECT_EQ(server->SlotsTaken(), EnetServer::kSlots);
    const int64_t took = RealPlayerJoins();
    EXPECT_GE(took, 0) << "the real player did not get in within 2 s";
    RecordProperty("join_ms", std::to_string(took));
    EXPECT_TRUE(log.Contains("stuck in the transport's handshake"));
    EXPECT_LE(log.Count("stuck in the transport's handshake"), 3); // one line a second at most
}

TEST_F(EnetAdmissionTest, OneAddressHoldsNoMoreThanItsShare) {
    Start({});
    LogCapture log;
    Attacker attacker;
    // 2000 connections from one address that complete the handshake; half of them say hello, none more.
    ENetHost* h = attacker.From(7, 2000, server->Port());
    ASSERT_NE(h, nullptr);
    size_t connected = 0;
    const Bytes hello = Encode(ClientMessage{msg::Hello{"tumblix", "1", "bot"}});
    auto serviceAttacker = [&] {
        ENetEvent ev;
        while (enet_host_service(h, &ev, 0) > 0) {
            if (ev.type == ENET_EVENT_TYPE_CONNECT && connected++ % 2 == 0)
                enet_peer_send(ev.peer, 0,
                               enet_packet_create(hello.data(), hello.size(), ENET_PACKET_FLAG_RELIABLE));
            if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
        }
    };
    Until([&] { return connected >= 16; }, 2000, serviceAttacker);
    const int64_t took = RealPlayerJoins(serviceAttacker);
    EXPECT_GE(took, 0) << "the real player did not get in within 2 s";
    EXPECT_EQ(connected, 16u);
    EXPECT_LE(server->GetServer().PeerCount(), 17u);
    EXPECT_TRUE(log.Contains("the most one address may"));
    EXPECT_EQ(log.Count("the most one address may"), 1);
    // The silent half is closed after the hello timeout; the hello-only half stays, as a menu would.
    Until([&] { return server->GetServer().PeerCount() <= 9; }, 4000, serviceAttacker);
    EXPECT_EQ(server->GetServer().PeerCount(), 9u);
    EXPECT_EQ(server->GetServer().PlayersOnline(), 9);
}

TEST_F(EnetAdmissionTest, FullServerSaysSo) {
    EnetServer::Settings settings;
    settings.maxClients = 2;
    Start(settings);
    TestClient& a = Add("a");
    TestClient& b = Add("b");
    ASSERT_TRUE(Until([&] { return a.conn.IsConnected() && b.conn.IsConnected(); }, 3000));
    LogCapture log;
    TestClient& c = Add("c");
    ASSERT_TRUE(Until([&] { return c.events.Heard("disconnected ServerFull"); }, 3000));
    EXPECT_TRUE(c.events.Heard("refused Hello ServerFull"));
    EXPECT_TRUE(log.Contains("server full"));
    a.conn.Disconnect();
    ASSERT_TRUE(Until([&] { return server->GetServer().PeerCount() == 1; }, 3000));
    TestClient& d = Add("d");
    EXPECT_TRUE(Until([&] { return d.conn.IsConnected(); }, 3000));
}

} // namespace
