// The ENet transport: the room server behind a UDP port, and a client link to it.
// Channel 0 is reliable and ordered, channel 1 unreliable and sequenced; one message per packet.
#pragma once

#include "net/Clock.h"
#include "net/Link.h"
#include "net/Server.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;

namespace tumblix {

// Initialises the ENet library once per process.
bool EnetReady();

class EnetServer final : private ServerOutput {
public:
    struct Settings {
        std::string bindAddress; // empty: every interface
        uint16_t port = 5055;    // 0: any free port (see Port())
        size_t maxPeers = 1024;
    };
    EnetServer(ServerConfig config, Settings settings, const MsClock& clock);
    ~EnetServer() override;
    EnetServer(const EnetServer&) = delete;
    EnetServer& operator=(const EnetServer&) = delete;

    // Binds the port; false with a reason when it cannot.
    bool Start(std::string* error = nullptr);
    uint16_t Port() const { return port_; }
    // Waits up to timeoutMs for traffic, handles everything that came and sends what the server answered.
    void Service(int timeoutMs);
    // Says goodbye to every peer and gives the goodbyes up to timeoutMs to leave.
    void Shutdown(int timeoutMs);
    Server& GetServer() { return server_; }

private:
    void Send(PeerId peer, Channel channel, std::span<const uint8_t> bytes) override;
    void Disconnect(PeerId peer) override;
    void HandleEvents(int timeoutMs);

    Settings settings_;
    Server server_;
    ENetHost* host_ = nullptr;
    uint16_t port_ = 0;
    PeerId nextPeer_ = 1;
    std::unordered_map<PeerId, ENetPeer*> peers_;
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
