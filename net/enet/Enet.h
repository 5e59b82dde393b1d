// The ENet transport: the room server behind a UDP port, and a client link to it.
// Channel 0 is reliable and ordered, channel 1 unreliable and sequenced. The server sends what one service
// tick collected for a peer as one packet per channel (a batch when there are several messages).
#pragma once

#include "net/Clock.h"
#include "net/Link.h"
#include "net/Log.h"
#include "net/Server.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;
typedef struct _ENetEvent ENetEvent;
typedef struct _ENetPacket ENetPacket;

namespace tumblix {

// Initialises the ENet library once per process.
bool EnetReady();

class ReadAhead;
class SendBatch;

class EnetServer final : private ServerOutput {
public:
    static constexpr size_t kSlots = 4095; // the most connections ENet allows on one host
    static constexpr size_t kReserve = 64; // slots kept to answer "server full" rather than stay silent
    static constexpr size_t kMaxClients = kSlots - kReserve;

    struct Settings {
        std::string bindAddress;         // empty: every interface
        uint16_t port = 5055;            // 0: any free port (see Port())
        size_t maxClients = kMaxClients; // connections held; any more are told "server full" and closed
        int maxPerAddress = 16;          // connections (half-open ones too) one IP address may hold
        int64_t handshakeTimeoutMs =
            1000; // a connection still in the transport's handshake after this is dropped
    };
    EnetServer(ServerConfig config, Settings settings, const MsClock& clock);
    ~EnetServer() override;
    EnetServer(const EnetServer&) = delete;
    EnetServer& operator=(const EnetServer&) = delete;

    // Binds the port; false with a reason when it cannot.
    bool Start(std::string* error = nullptr);
    uint16_t Port() const { return port_; }
    // One service tick of timeoutMs: handles everything that comes in it, then sends what the server
    // answered, each peer's messages of the tick together.
    void Service(int timeoutMs);
    // Says goodbye to every peer and gives the goodbyes up to timeoutMs to leave.
    void Shutdown(int timeoutMs);
    Server& GetServer() { return server_; }
    // Transport slots in use, half-open and closing connections included.
    size_t SlotsTaken() const;
    // UDP datagrams the host has sent and received, ENet's own (acknowledgements, repeats) included.
    uint64_t DatagramsSent() const;
    uint64_t DatagramsReceived() const;
    // Of those sent, the ones that left with the end of a tick (the rest: acknowledgements and repeats
    // ENet sent while the tick read the socket).
    uint64_t DatagramsSentAtTickEnd() const { return sentAtTickEnd_; }

private:
    void Send(PeerId peer, Channel channel, std::span<const uint8_t> bytes) override;
    void SendToMany(std::span<const PeerId> peers, Channel channel, std::span<const uint8_t> bytes) override;
    void Disconnect(PeerId peer) override;
    // How often a busy tick reads the socket. What it reads leaves at the tick's end whenever it is read, so a
    // longer pace delays nothing relayed; each read costs two walks of ENet's slots.
    static constexpr int kPaceMs = 4;
    // False when the wait failed (a signal came). cutShort: ENet stopped reading the socket at a connection
    // or disconnection, so more may wait there.
    bool HandleEvents(int timeoutMs, bool& cutShort);
    // Waits up to timeoutMs for traffic, then handles what the socket holds until untilMs (steady clock).
    bool Drain(int timeoutMs, int64_t untilMs);
    struct Piece {
        uint32_t at = 0, size = 0; // a message in tickBytes_
    };
    struct Outbox {
        std::vector<Piece> pieces;  // the tick's messages so far
        std::vector<uint32_t> cuts; // where each full packet ends, in pieces; the last packet stays open
        size_t openBytes = 0;       // the open packet as a batch: its mark, lengths and messages
        size_t openCount = 0;
    };
    struct Link {
        ENetPeer* peer = nullptr;
        Outbox out[kChannelCount];
        bool queued = false; // in pending_
    };
    // The packets of one tick, by their messages: peers that get the same messages get the same packet.
    struct SharedPackets {
        struct Slot {
            uint64_t key = 0;
            uint64_t tick = 0; // the slot is taken in this tick
            ENetPacket* packet = nullptr;
            const Piece* pieces = nullptr;
            size_t count = 0;
        };
        std::vector<Slot> slots;
        std::vector<ENetPacket*> made;
        size_t used = 0; // slots taken in this tick
        uint64_t tick = 0;
    };
    Piece Keep(std::span<const uint8_t> bytes); // copies a message into tickBytes_, once for all receivers
    void Queue(PeerId id, Link& link, Channel channel, Piece piece);
    void Pass(Link& link, SharedPackets* shared); // hands a link's outboxes to ENet and empties them
    ENetPacket* MakePacket(Channel channel, std::span<const Piece> pieces, SharedPackets* shared);
    void PassAll();
    void Admit(ENetPeer* peer);
    // Frees the slots of connections stuck half-open or half-closed; runs every 100 ms.
    void SweepStuck();
    static int Intercept(ENetHost* host, ENetEvent* event);
    // Acknowledgements ENet queued while the tick reads the socket are held back to its end, where they leave
    // with the peer's batches instead of in datagrams of their own.
    void HoldAcks(size_t slot);
    void ReturnAcks(size_t slot);
    struct HeldAcks;
    std::unique_ptr<HeldAcks[]> held_; // per slot
    size_t lastSlot_ = SIZE_MAX;       // the slot the datagram ENet handled last came for

    Settings settings_;
    const MsClock& clock_;
    Server server_;
    ENetHost* host_ = nullptr;
    uint16_t port_ = 0;
    PeerId nextPeer_ = 1;
    std::unordered_map<PeerId, Link> peers_;
    std::vector<PeerId> pending_; // peers with something in their outboxes
    Bytes tickBytes_;             // the messages the tick sent, each once
    SharedPackets shared_;
    std::vector<int64_t> stuckSince_; // per slot: when it was first seen outside the connected state
    int64_t nextSweepAt_ = 0;
    uint64_t sentAtTickEnd_ = 0;
    std::unique_ptr<SendBatch> sendBatch_; // the tick-end flush's datagrams
    std::unique_ptr<ReadAhead> readAhead_; // the tick's reads of the socket, in batches
    netlog::Throttle throttle_;
};

// Testing: datagrams of a client link dropped or sent twice, each way, under ENet's own reliability.
struct LinkFaults {
    double loss = 0;      // share of datagrams dropped
    double duplicate = 0; // share of datagrams sent twice
    uint64_t seed = 1;
    bool Any() const { return loss > 0 || duplicate > 0; }
};

class FaultyRelay;

class EnetClientLink final : public ClientLink {
public:
    static constexpr int64_t kConnectTimeoutMs = 4000; // a server that answers no connect by then is unreachable

    // With faults, the link talks to the server through a relay on a local port that drops and repeats
    // datagrams.
    EnetClientLink(const std::string& host, uint16_t port, const LinkFaults& faults = {});
    ~EnetClientLink() override;
    EnetClientLink(const EnetClientLink&) = delete;
    EnetClientLink& operator=(const EnetClientLink&) = delete;

    void Send(Channel channel, std::span<const uint8_t> bytes) override;
    void Service() override;
    bool Receive(Packet& out) override;
    LinkState State() const override { return state_; }
    void Close() override;
    const std::string& Error() const { return error_; }
    // UDP payload bytes this link's host has sent and received, ENet's headers and repeats included.
    uint64_t WireBytesSent() const;
    uint64_t WireBytesReceived() const;

private:
    ENetHost* host_ = nullptr;
    ENetPeer* peer_ = nullptr;
    LinkState state_ = LinkState::Closed;
    bool closing_ = false;
    std::deque<Packet> inbox_;
    std::string error_;
    std::unique_ptr<FaultyRelay> relay_;
};

} // namespace tumblix
