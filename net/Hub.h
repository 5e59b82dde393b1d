// The room server in-process on a manual clock, with lossy links for tests: delay, jitter, loss and
// duplication, under the same channel contract as the ENet transport (reliable ordered, unreliable
// sequenced).
#pragma once

#include "net/Clock.h"
#include "net/Link.h"
#include "net/Server.h"

#include <functional>
#include <map>
#include <memory>
#include <queue>
#include <random>

namespace tumblix {

struct LinkConditions {
    int delayMs = 1;      // one way
    int jitterMs = 0;     // extra random delay, 0..jitterMs, so datagrams may overtake each other
    double loss = 0;      // chance that one datagram (data or acknowledgement) is lost
    double duplicate = 0; // chance that one datagram arrives twice
};

class Hub final : private ServerOutput {
public:
    explicit Hub(ServerConfig config = {}, uint64_t seed = 1, int64_t startMs = 0);
    ~Hub() override;
    Hub(const Hub&) = delete;
    Hub& operator=(const Hub&) = delete;

    ManualMsClock& Clock() { return clock_; }
    Server& GetServer() { return server_; }

    // A new link whose server side is already connected.
    std::unique_ptr<ClientLink> Connect(const LinkConditions& conditions = {});
    // Cuts a link at once in both directions, as a crash or a lost network would.
    void Sever(PeerId peer);
    PeerId LastPeer() const { return nextPeer_ - 1; }

    // Moves time on in steps of 1 ms; `eachStep` runs after every step (tests service their clients there).
    void Advance(int64_t ms, const std::function<void()>& eachStep = {});

    struct Stats {
        uint64_t datagrams = 0, lost = 0, duplicated = 0, retransmitted = 0;
    };
    const Stats& GetStats() const { return stats_; }

private:
    class Link;
    struct Line;
    struct Datagram {
        int64_t at = 0;
        uint64_t order = 0;
        PeerId peer = 0;
        bool toServer = false;
        bool ack = false;
        Channel channel = Channel::Reliable;
        uint32_t seq = 0;
        std::shared_ptr<const Bytes> data;
        bool operator>(const Datagram& o) const { return at != o.at ? at > o.at : order > o.order; }
    };

    void Send(PeerId peer, Channel channel, std::span<const uint8_t> bytes) override;
    void Disconnect(PeerId peer) override;

    void Transmit(Line& line, bool toServer, Channel channel, std::shared_ptr<const Bytes> data);
    void Emit(Line& line, Datagram d);
    void Arrive(const Datagram& d);
    void Step();

    ManualMsClock clock_;
    Server server_;
    std::mt19937_64 rng_;
    std::map<PeerId, std::shared_ptr<Line>> lines_;
    std::priority_queue<Datagram, std::vector<Datagram>, std::greater<>> wire_;
    PeerId nextPeer_ = 1;
    uint64_t order_ = 0;
    Stats stats_;
};

} // namespace tumblix
