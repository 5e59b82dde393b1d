/*
 * Simulates a network between client links and the room server, one millisecond per step. Each
 * packet gets a sequence number, then becomes a datagram that may be lost, delayed or doubled, and
 * waits in a queue ordered by arrival time until a step hands it to the server or to the client's
 * inbox. Reliable packets are kept until acknowledged, sent again after a timeout and released in
 * order; unreliable ones that come late are dropped. Both ends share one line object, and closing
 * just marks it, so that a later step can drop it once the closing end's packets are acknowledged.
 */
#include "net/Hub.h"

#include <deque>

namespace tumblix {

// One direction of a link: the sending end's unacknowledged packets and the receiving end's order.
struct Direction {
    // Numbering starts at 1, so 0 in `delivered` and `lastSequenced` means nothing has arrived
    // yet.
    uint32_t nextSeq[kChannelCount] = {1, 1};
    struct Pending {
        std::shared_ptr<const Bytes> data;
        int64_t sentAt = 0;
    };
    std::map<uint32_t, Pending> unacked;
    uint32_t delivered = 0; // reliable: the last sequence number handed over in order
    std::map<uint32_t, std::shared_ptr<const Bytes>> early;
    uint32_t lastSequenced = 0; // unreliable: older ones are dropped
};

// Held by the hub's table and by the client's link together, so a link kept after the hub or the
// connection is gone still has state to read.
struct Hub::Line {
    Hub* hub = nullptr; // null once the hub is gone
    PeerId peer = 0;
    LinkConditions conditions;
    Direction up, down; // client to server, server to client
    std::deque<Packet> inbox;
    bool clientClosing = false, serverClosing = false, closed = false;
};

class Hub::Link final : public ClientLink {
public:
    explicit Link(std::shared_ptr<Line> line) : line_(std::move(line)) {}
    ~Link() override { Close(); }

    void Send(Channel channel, std::span<const uint8_t> bytes) override {
        if (!line_->hub || line_->closed || line_->clientClosing) return;
        line_->hub->Transmit(*line_, true, channel,
                             std::make_shared<const Bytes>(bytes.begin(), bytes.end()));
    }
    bool Receive(Packet& out) override {
        if (line_->inbox.empty()) return false;
        out = std::move(line_->inbox.front());
        line_->inbox.pop_front();
        return true;
    }
    LinkState State() const override {
        return line_->closed || line_->clientClosing || !line_->hub ? LinkState::Closed
                                                                    : LinkState::Connected;
    }
    void Close() override { line_->clientClosing = true; }

private:
    std::shared_ptr<Line> line_;
};

// clock_ is declared before server_, so it is already built when the server receives it.
Hub::Hub(ServerConfig config, uint64_t seed, int64_t startMs)
    : clock_(startMs), server_(std::move(config), clock_, *this), rng_(seed) {}

Hub::~Hub() {
    for (auto& [peer, line] : lines_)
        line->hub = nullptr;
}

std::unique_ptr<ClientLink> Hub::Connect(const LinkConditions& conditions) {
    auto line = std::make_shared<Line>();
    line->hub = this;
    line->peer = nextPeer_++;
    line->conditions = conditions;
    lines_[line->peer] = line;
    server_.OnConnect(line->peer);
    return std::make_unique<Link>(line);
}

void Hub::Sever(PeerId peer) {
    auto it = lines_.find(peer);
    if (it == lines_.end()) return;
    it->second->closed = true;
    it->second->hub = nullptr;
    // Off the table before the server hears of it: anything it sends to this peer from
    // OnDisconnect finds no line and is dropped.
    lines_.erase(it);
    server_.OnDisconnect(peer);
}

void Hub::Send(PeerId peer, Channel channel, std::span<const uint8_t> bytes) {
    auto it = lines_.find(peer);
    if (it == lines_.end() || it->second->closed || it->second->serverClosing) return;
    Transmit(*it->second, false, channel, std::make_shared<const Bytes>(bytes.begin(), bytes.end()));
}

void Hub::Disconnect(PeerId peer) {
    auto it = lines_.find(peer);
    if (it != lines_.end()) it->second->serverClosing = true;
}

void Hub::Transmit(Line& line, bool toServer, Channel channel, std::shared_ptr<const Bytes> data) {
    Direction& dir = toServer ? line.up : line.down;
    Datagram d;
    d.peer = line.peer;
    d.toServer = toServer;
    d.channel = channel;
    d.seq = dir.nextSeq[static_cast<int>(channel)]++;
    d.data = data;
    // Kept before Emit can lose it; Step sends it again until an acknowledgement erases it.
    if (channel == Channel::Reliable) dir.unacked[d.seq] = {std::move(data), clock_.NowMs()};
    Emit(line, std::move(d));
}

void Hub::Emit(Line& line, Datagram d) {
    ++stats_.datagrams;
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    const LinkConditions& c = line.conditions;
    // A zero chance draws no random number, so turning a condition off also shifts the draws of
    // the others.
    if (c.loss > 0 && chance(rng_) < c.loss) {
        ++stats_.lost;
        return;
    }
    auto delay = [&] {
        int64_t ms = c.delayMs;
        if (c.jitterMs > 0) ms += std::uniform_int_distribution<int>(0, c.jitterMs)(rng_);
        return clock_.NowMs() + std::max<int64_t>(ms, 0);
    };
    const bool twice = c.duplicate > 0 && chance(rng_) < c.duplicate;
    d.at = delay();
    d.order = order_++;
    if (twice) {
        ++stats_.duplicated;
        Datagram copy = d;
        // The copy has its own delay, so with jitter it can arrive before the first.
        copy.at = delay() + 1;
        copy.order = order_++;
        wire_.push(std::move(copy));
    }
    wire_.push(std::move(d));
}

void Hub::Arrive(const Datagram& d) {
    auto it = lines_.find(d.peer);
    if (it == lines_.end() || it->second->closed) return;
    Line& line = *it->second;
    if (d.ack) {
        Direction& acked = d.toServer ? line.down : line.up;
        // Cumulative: an acknowledgement of 5 clears 1 to 5, so losing the one for 4 does no harm.
        acked.unacked.erase(acked.unacked.begin(), acked.unacked.upper_bound(d.seq));
        return;
    }
    Direction& dir = d.toServer ? line.up : line.down;
    auto deliver = [&](Channel ch, const Bytes& bytes) {
        if (d.toServer) {
            server_.OnReceive(line.peer, ch, bytes);
        } else {
            line.inbox.push_back({ch, bytes});
        }
    };
    if (d.channel == Channel::Unreliable) {
        if (d.seq <= dir.lastSequenced) return;
        dir.lastSequenced = d.seq;
        deliver(Channel::Unreliable, *d.data);
        return;
    }
    // With 3 delivered, 5 waits in `early`; when 4 arrives the loop hands over 4 and 5. A repeat
    // of 3 or less is not stored, and emplace ignores a repeat of 5.
    if (d.seq > dir.delivered) dir.early.emplace(d.seq, d.data);
    while (!dir.early.empty() && dir.early.begin()->first == dir.delivered + 1) {
        auto data = std::move(dir.early.begin()->second);
        dir.early.erase(dir.early.begin());
        ++dir.delivered;
        deliver(Channel::Reliable, *data);
        // The server may have cut this line while handling the packet.
        if (lines_.find(d.peer) == lines_.end()) return;
    }
    // Cumulative acknowledgement, itself subject to loss; a duplicate is acknowledged again.
    Datagram ack;
    ack.peer = d.peer;
    ack.toServer = !d.toServer;
    ack.ack = true;
    ack.seq = dir.delivered;
    Emit(line, std::move(ack));
}

void Hub::Step() {
    clock_.Advance(1);
    const int64_t now = clock_.NowMs();
    while (!wire_.empty() && wire_.top().at <= now) {
        // Popped before Arrive, which can push acknowledgements and replies onto the same queue.
        Datagram d = wire_.top();
        wire_.pop();
        Arrive(d);
    }
    std::vector<PeerId> done;
    for (auto& [peer, line] : lines_) {
        const LinkConditions& c = line->conditions;
        // Longer than the slowest round trip: 50 ms delay with 20 ms jitter gives 2 * 70 + 4 = 144
        // ms. Short links get the floor of 10.
        const int64_t rto = std::max<int64_t>(10, 2 * (c.delayMs + c.jitterMs) + 4);
        for (Direction* dir : {&line->up, &line->down}) {
            for (auto& [seq, pending] : dir->unacked) {
                if (now - pending.sentAt < rto) continue;
                pending.sentAt = now;
                ++stats_.retransmitted;
                Datagram d;
                d.peer = peer;
                d.toServer = dir == &line->up;
                d.channel = Channel::Reliable;
                d.seq = seq;
                d.data = pending.data;
                Emit(*line, std::move(d));
            }
        }
        if ((line->clientClosing && line->up.unacked.empty()) ||
            (line->serverClosing && line->down.unacked.empty()))
            done.push_back(peer);
    }
    // Dropped after the scan, since erasing inside it would invalidate its iterator. A server that
    // asked for the close is not told of it again.
    for (PeerId peer : done) {
        auto line = lines_[peer];
        const bool tellServer = !line->serverClosing;
        line->closed = true;
        lines_.erase(peer);
        if (tellServer) server_.OnDisconnect(peer);
    }
    server_.Tick();
}

void Hub::Advance(int64_t ms, const std::function<void()>& eachStep) {
    for (int64_t i = 0; i < ms; ++i) {
        Step();
        if (eachStep) eachStep();
    }
}

} // namespace tumblix
