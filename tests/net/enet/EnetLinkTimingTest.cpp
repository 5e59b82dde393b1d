// The ENet link's timers on a bad network: a link that goes silent for seconds and comes back, a server that
// answers late, and one that never answers. Real time on loopback, through a relay the test can cut.
#include "net/enet/Enet.h"

#include "NetTestKit.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>

using namespace tumblix;
using namespace tumblix::testkit;

namespace {

// Passes datagrams between one client and the server, or drops every one of them while cut.
class CutRelay {
public:
    explicit CutRelay(uint16_t serverPort) {
        server_.sin_family = AF_INET;
        server_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        server_.sin_port = htons(serverPort);
        front_ = Open();
        back_ = Open();
        sockaddr_in self{};
        socklen_t len = sizeof self;
        getsockname(front_, reinterpret_cast<sockaddr*>(&self), &len);
        port_ = ntohs(self.sin_port);
    }
    ~CutRelay() {
        close(front_);
        close(back_);
    }
    uint16_t Port() const { return port_; }
    bool cut = false;

    void Pump() {
        uint8_t data[2048];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        ssize_t n;
        while ((n = recvfrom(front_, data, sizeof data, 0, reinterpret_cast<sockaddr*>(&from), &len)) > 0) {
            client_ = from;
            if (!cut) sendto(back_, data, size_t(n), 0, reinterpret_cast<const sockaddr*>(&server_), sizeof server_);
            len = sizeof from;
        }
        while ((n = recvfrom(back_, data, sizeof data, 0, nullptr, nullptr)) > 0)
            if (!cut && client_.sin_port != 0)
                sendto(front_, data, size_t(n), 0, reinterpret_cast<const sockaddr*>(&client_), sizeof client_);
    }

private:
    static int Open() {
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof any);
        fcntl(fd, F_SETFL, O_NONBLOCK);
        return fd;
    }
    int front_ = -1, back_ = -1;
    uint16_t port_ = 0;
    sockaddr_in server_{}, client_{};
};

class EnetLinkTimingTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<EnetServer>(ServerConfig{}, EnetServer::Settings{"127.0.0.1", 0, 64}, clock);
        std::string error;
        ASSERT_TRUE(server->Start(&error)) << error;
        relay = std::make_unique<CutRelay>(server->Port());
    }
    TestClient& Add(const std::string& nick, uint16_t port) {
        clients.push_back(std::make_unique<TestClient>(clock, nick));
        clients.back()->conn.Connect(std::make_unique<EnetClientLink>("127.0.0.1", port));
        return *clients.back();
    }
    // Serves everyone for up to timeoutMs of real time, or until `done` holds.
    bool Until(const std::function<bool()>& done, int64_t timeoutMs) {
        const int64_t until = clock.NowMs() + timeoutMs;
        while (clock.NowMs() < until) {
            server->Service(1);
            relay->Pump();
            for (auto& c : clients)
                c->conn.Service();
            relay->Pump();
            if (done()) return true;
        }
        return false;
    }
    void For(int64_t ms) { Until([] { return false; }, ms); }

    SteadyMsClock clock;
    std::unique_ptr<EnetServer> server;
    std::unique_ptr<CutRelay> relay;
    std::vector<std::unique_ptr<TestClient>> clients;
};

// Four seconds without a datagram either way, as a mobile link may have, with a reliable message waiting:
// the link keeps its connection, and the message arrives within a second of the link coming back, not after a
// retransmission timer doubled to several seconds (which also gave the connection up before its next try).
TEST_F(EnetLinkTimingTest, AConnectionOutlivesFourSilentSecondsAndCatchesUpAtOnce) {
    TestClient& a = Add("a", server->Port());
    ASSERT_TRUE(Until([&] { return a.conn.IsConnected(); }, 2000));
    a.conn.CreateRoom("R", {true, true, 8});
    TestClient& b = Add("b", relay->Port());
    ASSERT_TRUE(Until([&] { return a.conn.InRoom() && b.conn.IsConnected(); }, 2000));
    b.conn.JoinRoom("R");
    ASSERT_TRUE(Until([&] { return b.conn.InRoom() && a.events.Heard("entered 2"); }, 2000));

    relay->cut = true;
    b.conn.SetPlayerProperties(2, {{"n", int32_t(1)}});
    For(4000);
    relay->cut = false;
    const int64_t back = clock.NowMs();
    ASSERT_TRUE(Until([&] { return a.events.Heard("player 2 {\"n\":1}"); }, 3000));
    EXPECT_LE(clock.NowMs() - back, 1000);
    For(1500);
    EXPECT_TRUE(b.conn.InRoom());
    EXPECT_FALSE(b.events.Heard("disconnected ServerClosed"));
    EXPECT_FALSE(a.events.Heard("left 2"));
}

// A server that answers no connect is reported as unreachable within five seconds (it took 31 s); one that
// answers only after three seconds, within the limit, still gets the connection.
TEST_F(EnetLinkTimingTest, AnUnreachableServerIsReportedWithinFiveSecondsALateOneStillConnects) {
    relay->cut = true;
    const int64_t start = clock.NowMs();
    TestClient& lost = Add("lost", relay->Port());
    ASSERT_TRUE(Until([&] { return lost.events.Heard("disconnected ConnectFailed"); }, 5000));
    EXPECT_GE(clock.NowMs() - start, EnetClientLink::kConnectTimeoutMs - 100);
    EXPECT_FALSE(lost.conn.HasLink());

    const int64_t again = clock.NowMs();
    TestClient& late = Add("late", relay->Port());
    For(3000);
    relay->cut = false;
    ASSERT_TRUE(Until([&] { return late.conn.IsConnected(); }, EnetClientLink::kConnectTimeoutMs));
    EXPECT_LT(clock.NowMs() - again, EnetClientLink::kConnectTimeoutMs + 500);
}

} // namespace
