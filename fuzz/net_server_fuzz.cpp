// Feeds random packets from a few peers to the room server's decoding and dispatch. The server must not
// crash, everything it sends must decode, and a stream it relays is no larger than the packet that carried
// it but for the sender's stamp (the sender's byte budget pays for the relay). Each packet is also read as a client reads what the server
// sends (batches, compact streams), which must not crash either.
#include "net/Server.h"

#include "net/Log.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace tumblix;

namespace {

struct CheckedOutput final : ServerOutput {
    size_t fed = SIZE_MAX; // the size of the packet being handled
    void Send(PeerId, Channel, std::span<const uint8_t> bytes) override {
        auto d = DecodeServerMessage(bytes);
        if (!d.message) {
            std::fprintf(stderr, "server sent a message that does not decode: %s\n", d.error.c_str());
            std::abort();
        }
        if (fed != SIZE_MAX && d.type == MsgType::StreamReceived && bytes.size() > fed + 5) {
            std::fprintf(stderr, "server relayed a stream of %zu bytes for %zu\n", bytes.size(), fed);
            std::abort();
        }
    }
    void Disconnect(PeerId) override {}
};

void ReadAsClient(std::span<const uint8_t> packet) {
    static std::vector<std::span<const uint8_t>> parts;
    std::string error;
    if (!SplitPacket(packet, parts, error)) return;
    for (const auto& part : parts)
        (void)DecodeServerMessage(part);
}

void Say(Server& s, PeerId peer, const ClientMessage& m) {
    Bytes b = Encode(m);
    s.OnReceive(peer, Channel::Reliable, b);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        netlog::SetSink([](netlog::Level, const std::string&) {});
        return true;
    }();
    (void)quiet;

    ManualMsClock clock;
    CheckedOutput out;
    // Limits low enough for short inputs to reach every one of them.
    ServerConfig config;
    config.templates = {"Character", "SceneProp/Ball"};
    config.scenes = {"MainMenu", "PlayScene"};
    config.maxRooms = 3;
    config.maxPlayersPerRoom = 4;
    config.maxPropsPerTable = 8;
    config.maxTableBytes = 1024;
    config.maxObjectsPerPlayer = 4;
    config.maxObjectsPerRoom = 16;
    config.messagesPerSecond = 50;
    config.messageBurst = 120;
    config.bytesPerSecond = 16384;
    config.byteBurst = 65536;
    Server server(config, clock, out);

    // Three peers in one room with objects, a fourth outside it.
    constexpr PeerId kPeers = 4;
    for (PeerId p = 1; p <= kPeers; ++p) {
        server.OnConnect(p);
        Say(server, p, msg::Hello{"tumblix", "1", "p" + std::to_string(p)});
    }
    Say(server, 1, msg::CreateRoom{"R", {true, true, 4}});
    Say(server, 2, msg::JoinRoom{"R"});
    Say(server, 3, msg::JoinRandom{});
    Say(server, 1, msg::CreateObject{100001, "SceneProp/Ball", {}, Quaternion(1, 0, 0, 0), true});
    Say(server, 2, msg::CreateObject{200001, "Character", {}, Quaternion(1, 0, 0, 0), false});
    Say(server, 2, msg::DeclareCall{"Pose"}); // stream call id 1

    // Records: op, peer slot, two length bytes, payload. A dropped peer's slot goes to the stranger who
    // comes next, so packets also reach peers that have not said hello.
    PeerId slots[kPeers] = {1, 2, 3, 4};
    PeerId nextPeer = kPeers + 1;
    size_t at = 0;
    while (at + 4 <= size) {
        const uint8_t op = data[at] & 3;
        PeerId& slot = slots[data[at + 1] % kPeers];
        const PeerId peer = slot;
        const size_t len = std::min<size_t>(data[at + 2] | (data[at + 3] << 8), size - at - 4);
        const std::span<const uint8_t> payload(data + at + 4, len);
        at += 4 + len;
        ReadAsClient(payload);
        switch (op) {
        case 0:
        case 1:
            out.fed = payload.size();
            server.OnReceive(peer, op == 0 ? Channel::Reliable : Channel::Unreliable, payload);
            out.fed = SIZE_MAX;
            break;
        case 2: // a peer drops and a stranger comes
            server.OnDisconnect(peer);
            slot = nextPeer++;
            server.OnConnect(slot);
            break;
        case 3:
            clock.Advance(static_cast<int64_t>(len) * 37);
            server.Tick();
            break;
        }
    }
    return 0;
}
