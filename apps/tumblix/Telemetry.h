// What the client reports to its event log beyond the game's own events: scenes loaded, the room left, the
// connection lost, and the bytes per second sent and received over each show.
#pragma once

#include "net/Link.h"
#include "net/enet/Enet.h"

#include <cstdint>
#include <memory>

namespace tumblix::client {

// Counts what goes through a link, for the byte rates of the event log.
class CountingLink final : public ClientLink {
public:
    // `wire` (may be null) is the transport under `inner`, whose datagram bytes are counted too.
    CountingLink(std::unique_ptr<ClientLink> inner, const EnetClientLink* wire);
    ~CountingLink() override;
    void Send(Channel channel, std::span<const uint8_t> bytes) override;
    void Service() override { inner_->Service(); }
    bool Receive(Packet& out) override;
    LinkState State() const override { return inner_->State(); }
    void Close() override { inner_->Close(); }

    // Message bytes, and datagram bytes of the transport, of every link so far.
    static uint64_t TotalSent();
    static uint64_t TotalReceived();
    static uint64_t WireSent();
    static uint64_t WireReceived();

private:
    std::unique_ptr<ClientLink> inner_;
    const EnetClientLink* wire_;
};

// Hooks the scene, network and event-log observers; call once, after the event log is open.
void StartTelemetry();

} // namespace tumblix::client
