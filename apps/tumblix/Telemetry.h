// What the client reports to its event log beyond the game's own events: scenes loaded, the room left, the
// connection lost, and the bytes per second sent and received over each show.
#pragma once

#include "net/Link.h"

#include <cstdint>
#include <memory>

namespace tumblix::client {

// Counts what goes through a link, for the byte rates of the event log.
class CountingLink final : public ClientLink {
public:
    explicit CountingLink(std::unique_ptr<ClientLink> inner) : inner_(std::move(inner)) {}
    void Send(Channel channel, std::span<const uint8_t> bytes) override;
    void Service() override { inner_->Service(); }
    bool Receive(Packet& out) override;
    LinkState State() const override { return inner_->State(); }
    void Close() override { inner_->Close(); }

    static uint64_t TotalSent();
    static uint64_t TotalReceived();

private:
    std::unique_ptr<ClientLink> inner_;
};

// Hooks the scene, network and event-log observers; call once, after the event log is open.
void StartTelemetry();

} // namespace tumblix::client
