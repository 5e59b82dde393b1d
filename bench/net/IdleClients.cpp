// Load generator for the idle-client benchmark: N clients say hello and sit in rooms of 8, pinging once a
// second as the game's client does. Clients are spread over loopback addresses (127.20.x.y), eight per
// address, so the server's per-address cap meets them as it meets real players.
// Usage: bench_idle_clients PORT CLIENTS SECONDS; prints "ready <clients> <ms>" once all sit in rooms, then
// idles for SECONDS and prints "done".
#include "net/Protocol.h"

#include <enet/enet.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace tumblix;

namespace {

// One number ties three things together: a group of clients shares one ENet host and address, and
// fills one room.
constexpr int kRoom = 8;

// Milliseconds on the steady clock, which changes to the system time do not move; only differences
// between two readings mean anything.
int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

struct Client {
    ENetPeer* peer = nullptr;
    // asked marks a room request that is still out, so that the main loop does not repeat it on
    // every pass; inRoom is set once Joined arrives.
    bool welcomed = false, inRoom = false, asked = false;
    int64_t nextPing = 0;
};

void SendTo(ENetPeer* peer, const ClientMessage& m) {
    const Bytes b = Encode(m);
    // ENet copies the bytes into the packet, so the encoded buffer may go at the end of the call.
    // The packet is only queued here and leaves when the host is serviced or flushed.
    enet_peer_send(peer, 0, enet_packet_create(b.data(), b.size(), ENET_PACKET_FLAG_RELIABLE));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s PORT CLIENTS SECONDS\n", argv[0]);
        return 2;
    }
    const auto port = static_cast<uint16_t>(std::atoi(argv[1]));
    const int count = std::atoi(argv[2]);
    const int seconds = std::atoi(argv[3]);
    if (enet_initialize() != 0) return 1;
    ENetAddress server{};
    enet_address_set_host_ip(&server, "127.0.0.1");
    server.port = port;

    // Rounds up: 20 clients make 3 groups, the last with 4.
    const int groups = (count + kRoom - 1) / kRoom;
    std::vector<ENetHost*> hosts(groups);
    // Sized once and not grown afterwards, because each peer keeps a pointer to its element.
    std::vector<Client> clients(count);
    for (int g = 0; g < groups; ++g) {
        char ip[32];
        // The last octet runs from 1 to 250 before the third one moves on, so group 250 gets 1 in
        // both.
        std::snprintf(ip, sizeof ip, "127.20.%d.%d", g / 250, 1 + g % 250);
        ENetAddress self{};
        enet_address_set_host_ip(&self, ip);
        hosts[g] = enet_host_create(&self, kRoom, kChannelCount, 0, 0);
        if (!hosts[g]) {
            std::fprintf(stderr, "cannot bind %s\n", ip);
            return 1;
        }
        for (int i = g * kRoom; i < std::min(count, (g + 1) * kRoom); ++i) {
            clients[i].peer = enet_host_connect(hosts[g], &server, kChannelCount, 0);
            // Connecting only starts the handshake. The pointer is set before the host is first
            // serviced, so that events can find their client.
            clients[i].peer->data = &clients[i];
        }
    }
    const int64_t start = NowMs();
    int seated = 0;
    bool ready = false;
    int64_t until = 0;
    while (!ready || NowMs() < until) {
        const int64_t now = NowMs();
        for (int g = 0; g < groups; ++g) {
            ENetEvent ev;
            // A timeout of 0 drains what has arrived without waiting, so a quiet host does not
            // hold up the others.
            while (enet_host_service(hosts[g], &ev, 0) > 0) {
                auto* c = static_cast<Client*>(ev.peer->data);
                if (ev.type == ENET_EVENT_TYPE_CONNECT) {
                    SendTo(ev.peer, msg::Hello{"tumblix", "1", "idle"});
                } else if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                    std::vector<std::span<const uint8_t>> parts;
                    std::string error;
                    // The bytes are copied so that the ENet packet can be released at once, on the
                    // failing path too. The parts are views, so they are used only within this
                    // block.
                    const Bytes packet(ev.packet->data, ev.packet->data + ev.packet->dataLength);
                    enet_packet_destroy(ev.packet);
                    if (!SplitPacket(packet, parts, error)) continue;
                    for (const auto& part : parts) {
                        auto d = DecodeServerMessage(part);
                        if (!d.message) continue;
                        if (std::holds_alternative<msg::Welcome>(*d.message)) c->welcomed = true;
                        // A repeated Joined is not counted again, which keeps seated equal to the
                        // number of clients in rooms.
                        if (std::holds_alternative<msg::Joined>(*d.message) && !c->inRoom) {
                            c->inRoom = true;
                            ++seated;
                        }
                        if (auto* f = std::get_if<msg::Failure>(&*d.message)) {
                            // These two refusals clear the mark, so the client asks again on a
                            // later pass. After another failure it stays set, and the time limit
                            // below ends the run.
                            if (f->code == ErrorCode::RoomNotFound || f->code == ErrorCode::RoomFull)
                                c->asked = false;
                        }
                    }
                } else if (ev.type == ENET_EVENT_TYPE_DISCONNECT) {
                    // Losing a single client ends the run, while idling too, as the load would no
                    // longer be the one asked for.
                    std::fprintf(stderr, "a client was disconnected\n");
                    return 1;
                }
            }
            // The first of each eight creates the room; the others join it once it is there.
            Client* first = &clients[g * kRoom];
            for (int i = g * kRoom; i < std::min(count, (g + 1) * kRoom); ++i) {
                Client& c = clients[i];
                if (!c.welcomed) continue;
                const std::string room = "idle-" + std::to_string(g);
                if (!c.inRoom && !c.asked && (&c == first || first->inRoom)) {
                    c.asked = true;
                    if (&c == first)
                        SendTo(c.peer, msg::CreateRoom{room, {true, true, kRoom}});
                    else
                        SendTo(c.peer, msg::JoinRoom{room});
                }
                // nextPing starts at 0, so the first ping goes out as soon as the client is
                // welcomed, even before it has a room.
                if (now >= c.nextPing) {
                    c.nextPing = now + 1000;
                    SendTo(c.peer, msg::Ping{now});
                }
            }
            enet_host_flush(hosts[g]);
        }
        if (!ready && seated == count) {
            ready = true;
            // The idle time counts from the moment the last client is seated, not from the start
            // of the program.
            until = NowMs() + seconds * 1000;
            std::printf("ready %d %lld\n", count, static_cast<long long>(NowMs() - start));
            std::fflush(stdout);
        }
        // Seating gets 60 seconds at most; without this limit a client that never gets a room
        // would keep the loop running forever.
        if (!ready && NowMs() - start > 60000) {
            std::fprintf(stderr, "only %d of %d clients got into rooms\n", seated, count);
            return 1;
        }
        enet_host_service(hosts[0], nullptr, 0);
        struct timespec ts {
            0, 1000000
        };
        // A pause of one millisecond per pass keeps the generator from spinning on a core.
        nanosleep(&ts, nullptr);
    }
    std::printf("done\n");
    for (ENetHost* h : hosts)
        enet_host_destroy(h);
    return 0;
}
