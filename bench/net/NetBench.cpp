// Relayed remote calls per second in 8-player rooms over loopback ENet, against a raw ENet relay with the
// same fan-out and the same 4,095 peer slots on the same machine; prints the ratio. The clients run on
// threads of their own, enough that the server's thread is the busy one. Also the server's own relay cost
// in-process, without sockets.
#include "net/Client.h"
#include "net/Log.h"
#include "net/Server.h"
#include "net/enet/Enet.h"

#include <benchmark/benchmark.h>
#include <enet/enet.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <thread>
#include <unistd.h>

using namespace tumblix;

namespace {

constexpr int kPlayers = 8;
constexpr int kBurst = 16; // calls each player sends before waiting for the room to hear them all

ServerConfig Unlimited() {
    ServerConfig c;
    c.messagesPerSecond = 1e9;
    c.messageBurst = 1e9;
    c.bytesPerSecond = 1e12;
    c.byteBurst = 1e12;
    return c;
}

struct Counter : ClientEvents {
    std::atomic<uint64_t> calls{0}; // read by the benchmark's thread
    void OnCall(const NetCall&) override { calls.fetch_add(1, std::memory_order_relaxed); }
};

constexpr int kClientThreads = 8;

// Clients on threads of their own: each thread services its share of them in a loop and, at each Burst(),
// has each of them send once. Clients are touched only by their thread while it runs.
class ClientThreads {
public:
    ClientThreads(int clients, std::function<void(int)> service, std::function<void(int)> send)
        : service_(std::move(service)), send_(std::move(send)) {
        const int threads = std::min(clients, kClientThreads);
        for (int t = 0; t < threads; ++t)
            threads_.emplace_back([this, t, threads, clients] {
                uint64_t done = 0;
                while (!stop_) {
                    const uint64_t wanted = bursts_.load(std::memory_order_acquire);
                    for (int i = t; i < clients; i += threads) {
                        if (done != wanted) send_(i);
                        service_(i);
                    }
                    done = wanted;
                }
            });
    }
    ~ClientThreads() {
        stop_ = true;
        for (auto& t : threads_)
            t.join();
    }
    void Burst() { bursts_.fetch_add(1, std::memory_order_release); }

private:
    std::function<void(int)> service_, send_;
    std::atomic<uint64_t> bursts_{0};
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

// The server in a thread of its own, as in production; clients in the benchmark's thread.
class ServerThread {
public:
    // All clients come from 127.0.0.1 here, so the per-address cap is lifted.
    ServerThread() : server_(Unlimited(), {"127.0.0.1", 0, 256, 4095}, clock_) {
        std::string error;
        if (!server_.Start(&error)) std::fprintf(stderr, "bench: %s\n", error.c_str());
        port_ = server_.Port();
        // Ticks of no wait: each burst waits for its answers, so a tick's wait would be most of what it measured.
        thread_ = std::thread([this] {
            while (!stop_)
                server_.Service(0);
            server_.Shutdown(100);
        });
    }
    ~ServerThread() {
        stop_ = true;
        thread_.join();
    }
    uint16_t Port() const { return port_; }

private:
    SteadyMsClock clock_;
    EnetServer server_;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

void BM_RelayedCalls8PlayerRooms(benchmark::State& state) {
    netlog::SetSink([](netlog::Level, const std::string&) {});
    const int rooms = static_cast<int>(state.range(0));
    ServerThread server;
    SteadyMsClock clock;
    struct Player {
        Counter events;
        std::unique_ptr<ClientConnection> conn;
        int32_t view = 0;
    };
    std::vector<Player> players(rooms * kPlayers);
    auto serviceAll = [&] {
        for (auto& p : players)
            p.conn->Service();
    };
    auto until = [&](auto done) {
        const int64_t deadline = clock.NowMs() + 10000;
        while (!done() && clock.NowMs() < deadline)
            serviceAll();
        return done();
    };
    for (size_t i = 0; i < players.size(); ++i) {
        players[i].conn = std::make_unique<ClientConnection>(ClientSettings{"tumblix", "1", "b"}, clock);
        players[i].conn->SetEvents(&players[i].events);
        players[i].conn->Connect(std::make_unique<EnetClientLink>("127.0.0.1", server.Port()));
    }
    if (!until([&] {
            for (auto& p : players)
                if (!p.conn->IsConnected()) return false;
            return true;
        })) {
        state.SkipWithError("clients did not connect");
        return;
    }
    for (size_t i = 0; i < players.size(); ++i) {
        const std::string room = "bench-" + std::to_string(i / kPlayers);
        if (i % kPlayers == 0) {
            players[i].conn->CreateRoom(room, {true, true, kPlayers});
            until([&] { return players[i].conn->InRoom(); });
        } else {
            players[i].conn->JoinRoom(room);
        }
    }
    until([&] {
        for (auto& p : players)
            if (!p.conn->InRoom() || p.conn->Room()->playerCount != kPlayers) return false;
        return true;
    });
    for (auto& p : players)
        p.view = p.conn->CreateObject("Character", {}, Quaternion(1, 0, 0, 0), false);
    until([&] {
        for (auto& p : players)
            if (p.conn->Objects().size() != kPlayers) return false;
        return true;
    });

    const std::vector<PropertyValue> args{std::vector<Vector3>(12, Vector3(1, 2, 3)), 0.5f};
    auto received = [&] {
        uint64_t got = 0;
        for (auto& p : players)
            got += p.events.calls.load(std::memory_order_relaxed);
        return got;
    };
    uint64_t relayed = 0;
    ClientThreads threads(
        static_cast<int>(players.size()), [&](int i) { players[i].conn->Service(); },
        [&](int i) {
            for (int k = 0; k < kBurst; ++k)
                players[i].conn->Call(players[i].view, "Sync", CallTarget::Others, 0, args);
        });
    for (auto _ : state) {
        const uint64_t expected = received() + players.size() * kBurst * (kPlayers - 1);
        threads.Burst();
        const int64_t deadline = clock.NowMs() + 10000;
        while (received() < expected && clock.NowMs() < deadline)
            std::this_thread::yield();
        if (received() < expected) {
            state.SkipWithError("calls were lost");
            return;
        }
        relayed += players.size() * kBurst * (kPlayers - 1);
    }
    state.SetItemsProcessed(static_cast<int64_t>(relayed));
    state.counters["rooms"] = rooms;
}
BENCHMARK(BM_RelayedCalls8PlayerRooms)->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);

// The fair baseline: the same clients and bursts through a raw ENet relay that fans each packet out to the
// other 7 peers of its room (one shared packet, as our server does), and clients that decode what they get.
void BM_RawEnetRelay(benchmark::State& state) {
    const int clients = static_cast<int>(state.range(0)) * kPlayers;
    EnetReady();
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = 0;
    ENetHost* host = enet_host_create(&address, EnetServer::kSlots, kChannelCount, 0, 0);
    if (!host) {
        state.SkipWithError("cannot bind");
        return;
    }
    const uint16_t port = host->address.port;
    std::atomic<bool> stop{false};
    std::thread relay([&] {
        std::vector<std::vector<ENetPeer*>> rooms;
        int joined = 0;
        ENetEvent ev;
        while (!stop) {
            if (enet_host_service(host, &ev, 1) <= 0) continue;
            do {
                if (ev.type == ENET_EVENT_TYPE_CONNECT) {
                    const int room = joined++ / kPlayers;
                    if (static_cast<int>(rooms.size()) <= room) rooms.resize(room + 1);
                    rooms[room].push_back(ev.peer);
                    ev.peer->data = reinterpret_cast<void*>(static_cast<uintptr_t>(room));
                } else if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                    const auto room = reinterpret_cast<uintptr_t>(ev.peer->data);
                    ENetPacket* out =
                        enet_packet_create(ev.packet->data, ev.packet->dataLength, ENET_PACKET_FLAG_RELIABLE);
                    for (ENetPeer* p : rooms[room])
                        if (p != ev.peer) enet_peer_send(p, ev.channelID, out);
                    if (out->referenceCount == 0) enet_packet_destroy(out);
                    enet_packet_destroy(ev.packet);
                }
            } while (enet_host_check_events(host, &ev) > 0);
            enet_host_flush(host);
        }
    });

    std::vector<ENetHost*> hosts(clients);
    std::vector<ENetPeer*> peers(clients);
    std::vector<std::atomic<uint64_t>> got(clients);
    int made = 0;
    auto pumpOne = [&](int i) {
        ENetEvent ev;
        while (enet_host_service(hosts[i], &ev, 0) > 0)
            if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                if (DecodeServerMessage({ev.packet->data, ev.packet->dataLength}).message)
                    got[i].fetch_add(1, std::memory_order_relaxed);
                enet_packet_destroy(ev.packet);
            }
        enet_host_flush(hosts[i]);
    };
    auto pump = [&] {
        for (int i = 0; i < made; ++i)
            pumpOne(i);
    };
    SteadyMsClock clock;
    // One at a time, so the relay's rooms are the clients' groups of eight.
    for (int i = 0; i < clients; ++i) {
        hosts[i] = enet_host_create(nullptr, 1, kChannelCount, 0, 0);
        ENetAddress to{};
        enet_address_set_host_ip(&to, "127.0.0.1");
        to.port = port;
        peers[i] = enet_host_connect(hosts[i], &to, kChannelCount, 0);
        made = i + 1;
        const int64_t deadline = clock.NowMs() + 5000;
        while (peers[i]->state != ENET_PEER_STATE_CONNECTED && clock.NowMs() < deadline)
            pump();
    }
    // What the clients send: an encoded call the size of the relay benchmark's.
    const Bytes payload = Encode(ServerMessage{
        msg::CallReceived{1, 100001, "Sync", {std::vector<Vector3>(12, Vector3(1, 2, 3)), 0.5f}}});
    auto received = [&] {
        uint64_t sum = 0;
        for (auto& g : got)
            sum += g.load(std::memory_order_relaxed);
        return sum;
    };
    uint64_t relayed = 0;
    {
        ClientThreads threads(clients, pumpOne, [&](int i) {
            for (int k = 0; k < kBurst; ++k)
                enet_peer_send(peers[i], 0,
                               enet_packet_create(payload.data(), payload.size(), ENET_PACKET_FLAG_RELIABLE));
        });
        for (auto _ : state) {
            const uint64_t expected = received() + static_cast<uint64_t>(clients) * kBurst * (kPlayers - 1);
            threads.Burst();
            const int64_t until = clock.NowMs() + 10000;
            while (received() < expected && clock.NowMs() < until)
                std::this_thread::yield();
            if (received() < expected) {
                state.SkipWithError("packets were lost");
                break;
            }
            relayed += static_cast<uint64_t>(clients) * kBurst * (kPlayers - 1);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(relayed));
    for (auto* h : hosts)
        enet_host_destroy(h);
    stop = true;
    relay.join();
    enet_host_destroy(host);
}
BENCHMARK(BM_RawEnetRelay)->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);

// The server's decode, check and relay alone: one player of an 8-player room calls to the others.
void BM_ServerRelayInProcess(benchmark::State& state) {
    netlog::SetSink([](netlog::Level, const std::string&) {});
    struct Null : ServerOutput {
        uint64_t sent = 0;
        void Send(PeerId, Channel, std::span<const uint8_t>) override { ++sent; }
        void Disconnect(PeerId) override {}
    } out;
    ManualMsClock clock;
    Server server(Unlimited(), clock, out);
    for (PeerId p = 1; p <= kPlayers; ++p) {
        server.OnConnect(p);
        auto hello = Encode(ClientMessage{msg::Hello{"tumblix", "1", "p"}});
        server.OnReceive(p, Channel::Reliable, hello);
        auto enter =
            Encode(p == 1 ? ClientMessage{msg::CreateRoom{"R", {}}} : ClientMessage{msg::JoinRoom{"R"}});
        server.OnReceive(p, Channel::Reliable, enter);
    }
    auto create =
        Encode(ClientMessage{msg::CreateObject{100001, "Character", {}, Quaternion(1, 0, 0, 0), false}});
    server.OnReceive(1, Channel::Reliable, create);
    const Bytes call = Encode(ClientMessage{msg::Call{
        100001, "Sync", CallTarget::Others, 0, {std::vector<Vector3>(12, Vector3(1, 2, 3)), 0.5f}}});
    const uint64_t before = out.sent;
    for (auto _ : state)
        server.OnReceive(1, Channel::Reliable, call);
    state.SetItemsProcessed(static_cast<int64_t>(out.sent - before));
}
BENCHMARK(BM_ServerRelayInProcess);

// The worst a client's packet asks of the decoder: as many distinct keys as 8 KB holds (about 2,000).
void BM_DecodeMapOfManyKeys(benchmark::State& state) {
    const size_t n = (wire::kMaxClientMessageBytes - 5) / 4;
    Bytes b = {0xdf, 0, 0, static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)};
    for (size_t i = 0; i < n; ++i)
        b.insert(b.end(),
                 {0xa2, static_cast<uint8_t>('!' + i / 90), static_cast<uint8_t>('!' + i % 90), 0xc0});
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodeClientMessage(b));
}
BENCHMARK(BM_DecodeMapOfManyKeys)->Unit(benchmark::kMicrosecond);

// Keeps each run's rate so the ratio can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs) {
            auto it = r.counters.find("items_per_second");
            if (it != r.counters.end()) rates[r.benchmark_name()] = it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> rates;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* rooms : {"1", "4"}) {
        auto relay = reporter.rates.find(std::string("BM_RelayedCalls8PlayerRooms/") + rooms + "/real_time");
        auto echo = reporter.rates.find(std::string("BM_RawEnetRelay/") + rooms + "/real_time");
        if (relay == reporter.rates.end() || echo == reporter.rates.end()) continue;
        std::printf("%s room(s) of 8: relayed %.0f messages/s, raw ENet relay %.0f/s, ratio %.2f\n", rooms,
                    relay->second, echo->second, relay->second / echo->second);
    }
    benchmark::Shutdown();
    return 0;
}
