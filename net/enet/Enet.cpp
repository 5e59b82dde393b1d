#include "net/enet/Enet.h"

#include "net/Log.h"
#include "net/enet/Datagrams.h"

#include <enet/enet.h>
#include <enet/time.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <random>
#include <chrono>
#include <thread>

#include <dlfcn.h>

namespace tumblix {

namespace {

// ENet reassembles fragments up to this before handing a packet over; the decoder refuses anything above
// its own bound with an answer, and ENet drops what is larger still without allocating for it.
constexpr size_t kServerMaxPacket = 64 * 1024;
constexpr size_t kServerMaxWaitingData = 1024 * 1024;
constexpr enet_uint32 kEnetReadsPerService = 256; // ENet reads at most this many datagrams per service

uint32_t Flags(Channel ch) {
    return ch == Channel::Reliable ? ENET_PACKET_FLAG_RELIABLE : 0;
}

PeerId IdOf(const ENetPeer* peer) {
    return static_cast<PeerId>(reinterpret_cast<uintptr_t>(peer->data));
}

std::string AddressText(const ENetAddress& address) {
    char ip[64] = "?";
    enet_address_get_host_ip(&address, ip, sizeof ip);
    return ip;
}

// The server whose host is being serviced on this thread, for the intercept callback.
thread_local EnetServer* servicing = nullptr;

// The batch the server's tick-end flush on this thread is filling, and the read-ahead of the server whose
// socket this thread is reading, if any.
thread_local SendBatch* batching = nullptr;
thread_local ReadAhead* readingAhead = nullptr;

// ENet's buffers are handed to the kernel as they are.
static_assert(sizeof(ENetBuffer) == sizeof(iovec) && offsetof(ENetBuffer, data) == offsetof(iovec, iov_base) &&
              offsetof(ENetBuffer, dataLength) == offsetof(iovec, iov_len));

sockaddr_in SocketAddress(const ENetAddress& a) {
    sockaddr_in name{};
    name.sin_family = AF_INET;
    name.sin_port = htons(a.port);
    name.sin_addr.s_addr = a.host;
    return name;
}

// The data of a disconnect, so that each end can tell a goodbye or a close from a connection that timed out.
constexpr enet_uint32 kGoodbye = 1;         // the client closed the connection
constexpr enet_uint32 kClosedByServer = 2;  // the server closed it

// ENet doubles a reliable command's retransmission timer on every loss and gives the whole connection up once
// the timer has grown 32-fold and the last try is 5 s old. On a link losing a quarter of its datagrams each
// way, one command in a few thousand loses 8 or 9 tries in a row, and that closed honest peers mid-match.
// Capped, a lost command is tried again at least this often (never faster than the link's own estimate), so
// it gets through; a peer that acknowledges nothing at all is still given up after ENet's minimum timeout,
// because the cap also reaches the command's try limit.
constexpr enet_uint32 kMaxRetransmitMs = 500;

void CapRetransmits(ENetPeer& peer) {
    if (enet_list_empty(&peer.sentReliableCommands)) return;
    const enet_uint32 cap =
        std::max(kMaxRetransmitMs, peer.roundTripTime + 4 * peer.roundTripTimeVariance);
    for (ENetListIterator it = enet_list_begin(&peer.sentReliableCommands);
         it != enet_list_end(&peer.sentReliableCommands); it = enet_list_next(it)) {
        auto& command = *reinterpret_cast<ENetOutgoingCommand*>(it);
        command.roundTripTimeout = std::min(command.roundTripTimeout, cap);
        command.roundTripTimeoutLimit = std::min(command.roundTripTimeoutLimit, cap);
    }
    // ENet looks at the commands again only when the oldest one's timer runs out.
    const auto& oldest = *reinterpret_cast<ENetOutgoingCommand*>(enet_list_begin(&peer.sentReliableCommands));
    const enet_uint32 due = oldest.sentTime + oldest.roundTripTimeout;
    if (ENET_TIME_LESS(due, peer.nextTimeout)) peer.nextTimeout = due;
}

// A peer that has acknowledged nothing for this long and has no reliable command on its way is pinged, so
// that a dead connection is still noticed and the round trip still measured. ENet would ping it from
// whichever service call found it due, mostly one that only reads the socket, in a datagram of its own; the
// server pings from the end of a tick instead, where the ping joins the peer's batches. ENet's own ping stays
// as a fallback, at twice the interval.
constexpr enet_uint32 kPingIntervalMs = ENET_PEER_PING_INTERVAL;

void PingIfDue(ENetPeer& peer, enet_uint32 now) {
    if (peer.state != ENET_PEER_STATE_CONNECTED || !enet_list_empty(&peer.sentReliableCommands) ||
        ENET_TIME_DIFFERENCE(now, peer.lastReceiveTime) < kPingIntervalMs)
        return;
    for (ENetListIterator it = enet_list_begin(&peer.outgoingCommands); it != enet_list_end(&peer.outgoingCommands);
         it = enet_list_next(it))
        if (reinterpret_cast<ENetOutgoingCommand*>(it)->command.header.command & ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE)
            return; // a reliable batch goes now; its acknowledgement does what a ping would
    enet_peer_ping(&peer);
}

// ENet allocates a packet, its data and a command for every message it sends or receives, and a server tick
// frees thousands of them at once: more than the C library keeps at hand per size, so most went the slow way
// (a tenth of the server's CPU at 500 rooms). Blocks up to 2 KB are kept on free lists of 64-byte size steps,
// one set per thread; any thread may free any block (it joins that thread's lists).
class BlockPool {
public:
    static void* Allocate(size_t size) {
        const size_t step = (size + kHeader + kStep - 1) / kStep;
        if (step > kSteps) return Wrap(std::malloc(size + kHeader), kLarge);
        Lists& lists = Mine();
        if (Block* b = lists.head[step - 1]) {
            lists.head[step - 1] = b->next;
            --lists.count[step - 1];
            return Wrap(b, static_cast<uint32_t>(step));
        }
        return Wrap(std::malloc(step * kStep), static_cast<uint32_t>(step));
    }
    static void Free(void* memory) {
        if (!memory) return;
        uint8_t* base = static_cast<uint8_t*>(memory) - kHeader;
        uint32_t step;
        std::memcpy(&step, base, sizeof step);
        Lists& lists = Mine();
        if (step == kLarge || lists.closed || lists.count[step - 1] * step * kStep >= kKeepBytes) {
            std::free(base);
            return;
        }
        Block* b = reinterpret_cast<Block*>(base);
        b->next = lists.head[step - 1];
        lists.head[step - 1] = b;
        ++lists.count[step - 1];
    }

private:
    static constexpr size_t kHeader = 16; // keeps the 16-byte alignment malloc gives
    static constexpr size_t kStep = 64;
    static constexpr size_t kSteps = 32;
    static constexpr size_t kKeepBytes = 2 << 20; // kept per size step and thread, at most
    static constexpr uint32_t kLarge = 0;
    struct Block {
        Block* next;
    };
    // Plain data, so that it outlives the thread's destructors: a free after them goes to the C library.
    struct Lists {
        Block* head[kSteps];
        uint32_t count[kSteps];
        bool closed;
    };
    struct Closer {
        ~Closer() {
            Lists& lists = lists_;
            lists.closed = true;
            for (size_t i = 0; i < kSteps; ++i)
                while (Block* b = lists.head[i]) {
                    lists.head[i] = b->next;
                    std::free(b);
                }
        }
    };
    static Lists& Mine() {
        thread_local Closer closer; // registers the thread's cleanup on first use
        (void)closer;
        return lists_;
    }
    static void* Wrap(void* raw, uint32_t step) {
        if (!raw) return nullptr;
        std::memcpy(raw, &step, sizeof step);
        return static_cast<uint8_t*>(raw) + kHeader;
    }
    static thread_local Lists lists_;
};

thread_local BlockPool::Lists BlockPool::lists_{};

} // namespace

bool EnetReady() {
    static const bool ready = [] {
#if defined(__SANITIZE_ADDRESS__)
        // The sanitizer sees each block's life only through the C library's own allocator.
        if (enet_initialize() != 0) return false;
#else
        const ENetCallbacks callbacks{&BlockPool::Allocate, &BlockPool::Free, nullptr};
        if (enet_initialize_with_callbacks(ENET_VERSION, &callbacks) != 0) return false;
#endif
        std::atexit(enet_deinitialize);
        return true;
    }();
    return ready;
}

// ------------------------------------------------------------------ server

struct EnetServer::HeldAcks {
    ENetList list;
    enet_uint32 connectId = 0; // of the connection they answer
};

EnetServer::EnetServer(ServerConfig config, Settings settings, const MsClock& clock)
    : settings_(std::move(settings)), clock_(clock), server_(std::move(config), clock, *this) {}

EnetServer::~EnetServer() {
    if (!host_) return;
    for (size_t i = 0; held_ && i < host_->peerCount; ++i)
        ReturnAcks(i); // ENet frees them with their peers
    enet_host_destroy(host_);
}

bool EnetServer::Start(std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (!EnetReady()) return fail("ENet did not initialise");
    ENetAddress address{};
    address.host = ENET_HOST_ANY;
    if (!settings_.bindAddress.empty() &&
        enet_address_set_host_ip(&address, settings_.bindAddress.c_str()) != 0)
        return fail("bad bind address " + settings_.bindAddress);
    address.port = settings_.port;
    host_ = enet_host_create(&address, kSlots, kChannelCount, 0, 0);
    if (!host_) return fail("cannot bind UDP port " + std::to_string(settings_.port));
    sendBatch_ = std::make_unique<SendBatch>(host_->socket);
    readAhead_ = std::make_unique<ReadAhead>(host_->socket, ENET_PROTOCOL_MAXIMUM_MTU);
    host_->maximumPacketSize = kServerMaxPacket;
    host_->maximumWaitingData = kServerMaxWaitingData;
    // ENet itself ignores a connect from an address that holds this many slots, half-open ones included.
    host_->duplicatePeers = static_cast<size_t>(std::max(settings_.maxPerAddress, 1));
    host_->intercept = &EnetServer::Intercept;
    // Room for a burst of connects and hellos (the system may cap it lower).
    enet_socket_set_option(host_->socket, ENET_SOCKOPT_RCVBUF, 8 * 1024 * 1024);
    stuckSince_.assign(host_->peerCount, 0);
    held_ = std::make_unique<HeldAcks[]>(host_->peerCount);
    for (size_t i = 0; i < host_->peerCount; ++i)
        enet_list_clear(&held_[i].list);
    port_ = host_->address.port;
    return true;
}

bool EnetServer::HandleEvents(int timeoutMs, bool& cutShort) {
    ENetEvent ev;
    int got = enet_host_service(host_, &ev, static_cast<enet_uint32>(timeoutMs));
    if (got < 0) return false;
    // ENet stops reading the socket at a connection or disconnection it finds there.
    cutShort = got > 0 && ev.type != ENET_EVENT_TYPE_RECEIVE;
    while (got > 0) {
        switch (ev.type) {
        case ENET_EVENT_TYPE_CONNECT:
            Admit(ev.peer);
            break;
        case ENET_EVENT_TYPE_RECEIVE: {
            const PeerId id = IdOf(ev.peer);
            if (id != 0 && ev.channelID < kChannelCount)
                server_.OnReceive(id, static_cast<Channel>(ev.channelID),
                                  std::span<const uint8_t>(ev.packet->data, ev.packet->dataLength));
            enet_packet_destroy(ev.packet);
            break;
        }
        case ENET_EVENT_TYPE_DISCONNECT: {
            const PeerId id = IdOf(ev.peer);
            ev.peer->data = nullptr;
            if (id != 0 && peers_.erase(id)) {
                if (ev.data != kGoodbye)
                    throttle_.Info("timeout", clock_.NowMs(),
                                   "net: peer " + std::to_string(id) +
                                       " stopped acknowledging; the transport gave its connection up");
                server_.OnDisconnect(id);
            }
            break;
        }
        case ENET_EVENT_TYPE_NONE:
            break;
        }
        got = enet_host_check_events(host_, &ev);
    }
    return true;
}

void EnetServer::Admit(ENetPeer* peer) {
    if (peers_.size() >= settings_.maxClients) {
        throttle_.Info("full", clock_.NowMs(),
                       "net: server full (" + std::to_string(peers_.size()) + " connections); refused " +
                           AddressText(peer->address));
        const Bytes bytes =
            Encode(ServerMessage{msg::Failure{ErrorCode::ServerFull, MsgType::Hello, "server full"}});
        ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
        if (packet && enet_peer_send(peer, 0, packet) != 0) enet_packet_destroy(packet);
        peer->data = nullptr;
        enet_peer_disconnect_later(peer, kClosedByServer);
        return;
    }
    const PeerId id = nextPeer_++;
    peer->data = reinterpret_cast<void*>(static_cast<uintptr_t>(id));
    peers_[id].peer = peer;
    // ENet drops unreliable packets while a peer's round trip rises above its mean; a busy server's own delay
    // does that, and each packet is a whole tick of streams. They are small: keep them all.
    enet_peer_throttle_configure(peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, ENET_PEER_PACKET_THROTTLE_ACCELERATION,
                                 0);
    enet_peer_ping_interval(peer, 2 * kPingIntervalMs);
    server_.OnConnect(id);
}

void EnetServer::HoldAcks(size_t slot) {
    ENetPeer& peer = host_->peers[slot];
    if (peer.state != ENET_PEER_STATE_CONNECTED || enet_list_empty(&peer.acknowledgements)) return;
    for (ENetListIterator it = enet_list_begin(&peer.acknowledgements); it != enet_list_end(&peer.acknowledgements);
         it = enet_list_next(it)) {
        const auto& ack = *reinterpret_cast<const ENetAcknowledgement*>(it);
        // ENet closes the connection as it sends the answer to a goodbye: that one goes at once.
        if ((ack.command.header.command & ENET_PROTOCOL_COMMAND_MASK) == ENET_PROTOCOL_COMMAND_DISCONNECT) return;
    }
    HeldAcks& held = held_[slot];
    if (!enet_list_empty(&held.list) && held.connectId != peer.connectID) ReturnAcks(slot); // frees them
    held.connectId = peer.connectID;
    enet_list_move(enet_list_end(&held.list), enet_list_front(&peer.acknowledgements),
                   enet_list_back(&peer.acknowledgements));
}

void EnetServer::ReturnAcks(size_t slot) {
    HeldAcks& held = held_[slot];
    if (enet_list_empty(&held.list)) return;
    ENetPeer& peer = host_->peers[slot];
    if (peer.connectID == held.connectId && peer.state != ENET_PEER_STATE_DISCONNECTED &&
        peer.state != ENET_PEER_STATE_ZOMBIE) {
        enet_list_move(enet_list_end(&peer.acknowledgements), enet_list_front(&held.list),
                       enet_list_back(&held.list));
        return;
    }
    while (!enet_list_empty(&held.list)) // the connection they answered is gone
        enet_free(enet_list_remove(enet_list_begin(&held.list)));
}

int EnetServer::Intercept(ENetHost* host, ENetEvent*) {
    EnetServer* self = servicing;
    if (!self) return 0;
    // What ENet queued for the datagram before this one is held back; the last one of each read leaves at once.
    if (self->lastSlot_ < host->peerCount) self->HoldAcks(self->lastSlot_);
    self->lastSlot_ = SIZE_MAX;
    if (host->receivedDataLength < 4) return 0;
    const uint8_t* d = host->receivedData;
    const unsigned header = (unsigned(d[0]) << 8) | d[1];
    const unsigned peerId =
        header & ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK) & 0xffff;
    if (peerId < host->peerCount) self->lastSlot_ = peerId;
    // Otherwise it only looks: a connect that ENet will ignore for the per-address cap, or for want of a slot,
    // is logged.
    if ((header & ENET_PROTOCOL_MAXIMUM_PEER_ID) != ENET_PROTOCOL_MAXIMUM_PEER_ID) return 0;
    const size_t at = (header & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? 4 : 2;
    if (at >= host->receivedDataLength ||
        (d[at] & ENET_PROTOCOL_COMMAND_MASK) != ENET_PROTOCOL_COMMAND_CONNECT)
        return 0;
    const int64_t now = self->clock_.NowMs();
    const bool addressDue = self->throttle_.Due("address", now), slotsDue = self->throttle_.Due("slots", now);
    if (!addressDue && !slotsDue) return 0;
    size_t fromAddress = 0, taken = 0;
    for (size_t i = 0; i < host->peerCount; ++i) {
        const ENetPeer& peer = host->peers[i];
        if (peer.state == ENET_PEER_STATE_DISCONNECTED) continue;
        ++taken;
        if (peer.address.host == host->receivedAddress.host) ++fromAddress;
    }
    const std::string from = AddressText(host->receivedAddress);
    if (addressDue && fromAddress >= host->duplicatePeers)
        self->throttle_.Info("address", now,
                             "net: " + from + " holds " + std::to_string(fromAddress) +
                                 " connections, the most one address may; its connect is ignored");
    else if (slotsDue && taken >= host->peerCount)
        self->throttle_.Info("slots", now,
                             "net: every transport slot is taken; a connect from " + from + " is ignored");
    return 0;
}

size_t EnetServer::SlotsTaken() const {
    size_t taken = 0;
    for (size_t i = 0; host_ && i < host_->peerCount; ++i)
        taken += host_->peers[i].state != ENET_PEER_STATE_DISCONNECTED;
    return taken;
}

uint64_t EnetServer::DatagramsSent() const {
    return host_ ? host_->totalSentPackets : 0;
}
uint64_t EnetServer::DatagramsReceived() const {
    return host_ ? host_->totalReceivedPackets : 0;
}

void EnetServer::SweepStuck() {
    const int64_t now = clock_.NowMs();
    if (now < nextSweepAt_) return;
    nextSweepAt_ = now + 100;
    const bool crowded = SlotsTaken() > host_->peerCount / 2;
    size_t dropped = 0;
    for (size_t i = 0; i < host_->peerCount; ++i) {
        ENetPeer& peer = host_->peers[i];
        switch (peer.state) {
        case ENET_PEER_STATE_ACKNOWLEDGING_CONNECT:
        case ENET_PEER_STATE_CONNECTION_PENDING:
        case ENET_PEER_STATE_CONNECTION_SUCCEEDED:
        case ENET_PEER_STATE_DISCONNECT_LATER:
        case ENET_PEER_STATE_DISCONNECTING:
        case ENET_PEER_STATE_ACKNOWLEDGING_DISCONNECT:
            break;
        default: // free, connected, or waiting for its disconnect event
            stuckSince_[i] = 0;
            continue;
        }
        // A connection the server let go gets twice as long, to take its last answer with it; while most
        // slots are free, a slow handshake on a lossy network gets four times as long.
        const int64_t limit = settings_.handshakeTimeoutMs *
                              (peer.state >= ENET_PEER_STATE_DISCONNECT_LATER ? 2 : 1) * (crowded ? 1 : 4);
        if (stuckSince_[i] == 0) {
            stuckSince_[i] = now;
        } else if (now - stuckSince_[i] >= limit && peer.data == nullptr) {
            stuckSince_[i] = 0;
            enet_peer_reset(&peer);
            ++dropped;
        }
    }
    if (dropped)
        throttle_.Info("stuck", now,
                       "net: dropped " + std::to_string(dropped) +
                           " connections stuck in the transport's handshake or goodbye");
}

void EnetServer::Service(int timeoutMs) {
    if (!host_) return;
    // The tick runs on the real clock, whatever the server's timestamps run on: it is a socket wait.
    SteadyMsClock steady;
    const int64_t until = steady.NowMs() + std::max(timeoutMs, 0);
    servicing = this;
    readingAhead = readAhead_.get();
    // Busy, the socket is read every kPaceMs: waking for each datagram walked all of ENet's slots twice per
    // datagram (at 500 rooms 85% of a core instead of 60%). Idle, the wait is on the socket.
    int64_t left = std::max(timeoutMs, 0);
    for (bool first = true;; first = false) {
        if (!first) {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min<int64_t>(kPaceMs, left)));
            left = std::max<int64_t>(until - steady.NowMs(), 0);
        }
        if (!Drain(static_cast<int>(left), until)) break;
        left = until - steady.NowMs();
        if (left <= 0) break;
    }
    servicing = nullptr;
    readingAhead = nullptr;
    SweepStuck();
    server_.Tick();
    PassAll();
    const enet_uint32 now = enet_time_get();
    for (size_t i = 0; i < host_->peerCount; ++i) {
        ReturnAcks(i);
        ENetPeer& peer = host_->peers[i];
        if (peer.state == ENET_PEER_STATE_DISCONNECTED) continue;
        CapRetransmits(peer);
        PingIfDue(peer, now);
    }
    const enet_uint32 before = host_->totalSentPackets;
    batching = sendBatch_.get();
    enet_host_flush(host_);
    batching = nullptr;
    const size_t refused = sendBatch_->Send();
    sentAtTickEnd_ += host_->totalSentPackets - before - refused;
    if (refused)
        throttle_.Info("refused", clock_.NowMs(),
                       "net: the socket refused " + std::to_string(refused) + " of a tick's datagrams");
}

bool EnetServer::Drain(int timeoutMs, int64_t untilMs) {
    // ENet reads at most 256 datagrams per service: again while it still finds some, but not past the tick,
    // so that a flood cannot keep the answers from leaving.
    // Each service walks all of ENet's slots twice, so one that read the socket dry is not followed by another.
    SteadyMsClock steady;
    for (enet_uint32 seen = host_->totalReceivedPackets;; seen = host_->totalReceivedPackets) {
        bool cutShort = false;
        if (!HandleEvents(timeoutMs, cutShort)) return false;
        const bool dry = !cutShort && host_->totalReceivedPackets - seen < kEnetReadsPerService;
        if (dry || steady.NowMs() >= untilMs) return true;
        timeoutMs = 0;
    }
}

EnetServer::Piece EnetServer::Keep(std::span<const uint8_t> bytes) {
    const Piece piece{static_cast<uint32_t>(tickBytes_.size()), static_cast<uint32_t>(bytes.size())};
    tickBytes_.insert(tickBytes_.end(), bytes.begin(), bytes.end());
    return piece;
}

namespace {

size_t VarSize(size_t n) {
    size_t size = 1;
    for (; n >= 0x80; n >>= 7)
        ++size;
    return size;
}

} // namespace

void EnetServer::Queue(PeerId id, Link& link, Channel channel, Piece piece) {
    Outbox& box = link.out[static_cast<int>(channel)];
    // A batch stays within one datagram (an unreliable one larger than that would go reliably in ENet's
    // fragments); a larger message goes alone.
    if (box.openCount > 0 && (box.openBytes + piece.size + 5 > wire::kBatchBytes ||
                              box.openCount == wire::kMaxBatchMessages)) {
        box.cuts.push_back(static_cast<uint32_t>(box.pieces.size()));
        box.openBytes = box.openCount = 0;
    }
    box.pieces.push_back(piece);
    box.openBytes += (box.openCount == 0 ? 1 : 0) + VarSize(piece.size) + piece.size;
    ++box.openCount;
    if (!link.queued) {
        link.queued = true;
        pending_.push_back(id);
    }
}

ENetPacket* EnetServer::MakePacket(Channel channel, std::span<const Piece> pieces, SharedPackets* shared) {
    SharedPackets::Slot* slot = nullptr;
    // Half the slots stay free; past that a packet is its peer's alone, still freed with the tick's others.
    if (shared && 2 * (shared->used + 1) <= shared->slots.size()) {
        // The pieces' places in tickBytes_ name the messages.
        uint64_t key = 0x9e3779b97f4a7c15ull * (static_cast<uint64_t>(channel) + 1);
        for (const Piece& p : pieces)
            key = (key ^ p.at) * 0xff51afd7ed558ccdull;
        key ^= key >> 32;
        const size_t mask = shared->slots.size() - 1;
        for (size_t i = key & mask;; i = (i + 1) & mask) {
            SharedPackets::Slot& s = shared->slots[i];
            if (s.tick != shared->tick) {
                slot = &s;
                break;
            }
            if (s.key == key && s.count == pieces.size() &&
                std::equal(pieces.begin(), pieces.end(), s.pieces,
                           [](const Piece& a, const Piece& b) { return a.at == b.at; }))
                return s.packet;
        }
        *slot = {key, shared->tick, nullptr, pieces.data(), pieces.size()};
        ++shared->used;
    }
    // One message goes as it is; several as a batch.
    size_t size = pieces.size() == 1 ? pieces[0].size : 1;
    if (pieces.size() > 1)
        for (const Piece& p : pieces)
            size += VarSize(p.size) + p.size;
    ENetPacket* packet = enet_packet_create(nullptr, size, Flags(channel));
    if (!packet) return nullptr; // the slot stays empty-handed: its peers get nothing, as ENet would do
    uint8_t* out = packet->data;
    if (pieces.size() > 1) *out++ = wire::kBatchMark;
    for (const Piece& p : pieces) {
        if (pieces.size() > 1)
            for (size_t n = p.size;; n >>= 7) {
                *out++ = static_cast<uint8_t>(n >= 0x80 ? (n & 0x7f) | 0x80 : n);
                if (n < 0x80) break;
            }
        std::memcpy(out, tickBytes_.data() + p.at, p.size);
        out += p.size;
    }
    if (slot) slot->packet = packet;
    if (shared) shared->made.push_back(packet);
    return packet;
}

void EnetServer::Pass(Link& link, SharedPackets* shared) {
    for (int ch = 0; ch < kChannelCount; ++ch) {
        Outbox& box = link.out[ch];
        const std::span<const Piece> pieces(box.pieces);
        for (size_t k = 0, from = 0; from < pieces.size(); ++k) {
            const size_t to = k < box.cuts.size() ? box.cuts[k] : pieces.size();
            ENetPacket* packet = MakePacket(static_cast<Channel>(ch), pieces.subspan(from, to - from), shared);
            from = to;
            if (!packet) continue;
            enet_peer_send(link.peer, static_cast<enet_uint8>(ch), packet);
            // A packet no peer took (ENet refused it) is freed here, a shared one at the tick's end.
            if (!shared && packet->referenceCount == 0) enet_packet_destroy(packet);
        }
        if (!shared) box.pieces.clear();
        box.cuts.clear();
        box.openBytes = box.openCount = 0;
    }
}

void EnetServer::PassAll() {
    // Slots for every packet the tick can make (at most a few per peer), half of them free.
    size_t want = 64;
    while (want < 8 * pending_.size())
        want *= 2;
    if (shared_.slots.size() < want) {
        shared_.slots.assign(want, {});
        shared_.tick = 0;
    }
    ++shared_.tick;
    shared_.used = 0;
    for (PeerId id : pending_)
        if (auto it = peers_.find(id); it != peers_.end()) Pass(it->second, &shared_);
    for (ENetPacket* packet : shared_.made)
        if (packet->referenceCount == 0) enet_packet_destroy(packet);
    shared_.made.clear();
    for (PeerId id : pending_)
        if (auto it = peers_.find(id); it != peers_.end()) {
            it->second.queued = false;
            for (Outbox& box : it->second.out)
                box.pieces.clear();
        }
    pending_.clear();
    tickBytes_.clear();
}

void EnetServer::Shutdown(int timeoutMs) {
    if (!host_) return;
    PassAll();
    for (auto& [id, link] : peers_) {
        link.peer->data = nullptr;
        enet_peer_disconnect_later(link.peer, kClosedByServer);
    }
    const bool any = !peers_.empty();
    peers_.clear();
    if (!any) return;
    ENetEvent ev;
    SteadyMsClock clock;
    const int64_t until = clock.NowMs() + timeoutMs;
    while (clock.NowMs() < until) {
        if (enet_host_service(host_, &ev, 10) > 0 && ev.type == ENET_EVENT_TYPE_RECEIVE)
            enet_packet_destroy(ev.packet);
        bool connected = false;
        for (size_t i = 0; i < host_->peerCount; ++i)
            if (host_->peers[i].state != ENET_PEER_STATE_DISCONNECTED) connected = true;
        if (!connected) break;
    }
}

void EnetServer::Send(PeerId peer, Channel channel, std::span<const uint8_t> bytes) {
    auto it = peers_.find(peer);
    if (it != peers_.end()) Queue(peer, it->second, channel, Keep(bytes));
}

void EnetServer::SendToMany(std::span<const PeerId> peers, Channel channel, std::span<const uint8_t> bytes) {
    std::optional<Piece> piece;
    for (PeerId id : peers)
        if (auto it = peers_.find(id); it != peers_.end()) {
            if (!piece) piece = Keep(bytes);
            Queue(id, it->second, channel, *piece);
        }
}

void EnetServer::Disconnect(PeerId peer) {
    auto it = peers_.find(peer);
    if (it == peers_.end()) return;
    Pass(it->second, nullptr);
    it->second.peer->data = nullptr;
    enet_peer_disconnect_later(it->second.peer, kClosedByServer);
    peers_.erase(it);
}

// ------------------------------------------------------------------ client link

// A UDP relay inside the client process: the link's host sends to the relay's local port, the relay passes
// datagrams on to the server and back, dropping or repeating some.
class FaultyRelay {
public:
    FaultyRelay(const ENetAddress& server, const LinkFaults& faults)
        : server_(server), faults_(faults), rng_(faults.seed) {
        ENetAddress local{};
        enet_address_set_host_ip(&local, "127.0.0.1");
        local.port = 0;
        front_ = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
        back_ = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
        if (front_ == ENET_SOCKET_NULL || back_ == ENET_SOCKET_NULL ||
            enet_socket_bind(front_, &local) != 0 || enet_socket_get_address(front_, &local) != 0)
            return;
        enet_socket_set_option(front_, ENET_SOCKOPT_NONBLOCK, 1);
        enet_socket_set_option(back_, ENET_SOCKOPT_NONBLOCK, 1);
        address_ = local;
        ready_ = true;
    }
    ~FaultyRelay() {
        if (front_ != ENET_SOCKET_NULL) enet_socket_destroy(front_);
        if (back_ != ENET_SOCKET_NULL) enet_socket_destroy(back_);
    }
    bool Ready() const { return ready_; }
    const ENetAddress& Address() const { return address_; }

    void Pump() {
        if (!ready_) return;
        ENetAddress from{};
        while (Receive(front_, from)) {
            client_ = from;
            hasClient_ = true;
            Forward(back_, server_);
        }
        while (Receive(back_, from))
            if (hasClient_ && from.host == server_.host && from.port == server_.port)
                Forward(front_, client_);
    }

private:
    bool Receive(ENetSocket socket, ENetAddress& from) {
        ENetBuffer buffer{data_, sizeof data_};
        const int n = enet_socket_receive(socket, &from, &buffer, 1);
        length_ = n > 0 ? static_cast<size_t>(n) : 0;
        return n > 0;
    }
    void Forward(ENetSocket socket, const ENetAddress& to) {
        std::uniform_real_distribution<double> chance(0.0, 1.0);
        if (chance(rng_) < faults_.loss) return;
        const int copies = chance(rng_) < faults_.duplicate ? 2 : 1;
        for (int i = 0; i < copies; ++i) {
            ENetBuffer buffer{data_, length_};
            enet_socket_send(socket, &to, &buffer, 1);
        }
    }

    ENetAddress server_, address_{}, client_{};
    LinkFaults faults_;
    std::mt19937_64 rng_;
    ENetSocket front_ = ENET_SOCKET_NULL, back_ = ENET_SOCKET_NULL;
    bool ready_ = false, hasClient_ = false;
    uint8_t data_[ENET_PROTOCOL_MAXIMUM_MTU];
    size_t length_ = 0;
};

EnetClientLink::EnetClientLink(const std::string& host, uint16_t port, const LinkFaults& faults) {
    if (!EnetReady()) {
        error_ = "ENet did not initialise";
        return;
    }
    ENetAddress address{};
    if (enet_address_set_host(&address, host.c_str()) != 0) {
        error_ = "unknown host " + host;
        return;
    }
    address.port = port;
    if (faults.Any()) {
        relay_ = std::make_unique<FaultyRelay>(address, faults);
        if (!relay_->Ready()) {
            error_ = "cannot open the test relay's sockets";
            return;
        }
        address = relay_->Address();
    }
    host_ = enet_host_create(nullptr, 1, kChannelCount, 0, 0);
    if (!host_) {
        error_ = "cannot open a UDP socket";
        return;
    }
    host_->maximumPacketSize = wire::kMaxServerMessageBytes;
    peer_ = enet_host_connect(host_, &address, kChannelCount, 0);
    if (!peer_) {
        error_ = "cannot start connecting";
        return;
    }
    // The connect is tried every half second (see CapRetransmits) until this; then the server is unreachable.
    enet_peer_timeout(peer_, 0, static_cast<enet_uint32>(kConnectTimeoutMs),
                      static_cast<enet_uint32>(kConnectTimeoutMs));
    state_ = LinkState::Connecting;
}

EnetClientLink::~EnetClientLink() {
    if (host_) {
        if (peer_ && state_ != LinkState::Closed) {
            enet_peer_disconnect_now(peer_, kGoodbye);
            enet_host_flush(host_);
            if (relay_) relay_->Pump();
        }
        enet_host_destroy(host_);
    }
}

void EnetClientLink::Send(Channel channel, std::span<const uint8_t> bytes) {
    if (state_ != LinkState::Connected || closing_) return;
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), Flags(channel));
    if (packet && enet_peer_send(peer_, static_cast<enet_uint8>(channel), packet) != 0)
        enet_packet_destroy(packet);
}

void EnetClientLink::Service() {
    if (!host_ || state_ == LinkState::Closed) return;
    if (relay_) relay_->Pump();
    ENetEvent ev;
    while (host_ && enet_host_service(host_, &ev, 0) > 0) {
        switch (ev.type) {
        case ENET_EVENT_TYPE_CONNECT:
            state_ = LinkState::Connected;
            enet_peer_timeout(peer_, 0, 0, 0); // ENet's own limits from here on
            break;
        case ENET_EVENT_TYPE_RECEIVE:
            if (!closing_ && ev.channelID < kChannelCount)
                inbox_.push_back({static_cast<Channel>(ev.channelID),
                                  Bytes(ev.packet->data, ev.packet->data + ev.packet->dataLength)});
            enet_packet_destroy(ev.packet);
            break;
        case ENET_EVENT_TYPE_DISCONNECT:
            if (state_ == LinkState::Connecting)
                error_ = "no answer from the server";
            else if (!closing_)
                error_ = ev.data == kClosedByServer ? "the server closed the connection"
                                                    : "the server stopped acknowledging; the connection timed out";
            if (!closing_) netlog::Info("net: " + error_);
            state_ = LinkState::Closed;
            return;
        case ENET_EVENT_TYPE_NONE:
            break;
        }
    }
    if (host_ && state_ != LinkState::Closed) CapRetransmits(*peer_);
    enet_host_flush(host_);
    if (relay_) relay_->Pump();
}

uint64_t EnetClientLink::WireBytesSent() const {
    return host_ ? host_->totalSentData : 0;
}
uint64_t EnetClientLink::WireBytesReceived() const {
    return host_ ? host_->totalReceivedData : 0;
}

bool EnetClientLink::Receive(Packet& out) {
    if (inbox_.empty()) return false;
    out = std::move(inbox_.front());
    inbox_.pop_front();
    return true;
}

void EnetClientLink::Close() {
    if (closing_ || state_ == LinkState::Closed) return;
    closing_ = true;
    if (state_ == LinkState::Connected) {
        enet_peer_disconnect_later(peer_, kGoodbye);
        enet_host_flush(host_);
        if (relay_) relay_->Pump();
    } else {
        enet_peer_reset(peer_);
        state_ = LinkState::Closed;
    }
}

} // namespace tumblix

// ENet sends, reads and waits on its sockets through these three functions; they are replaced here so that a
// server's tick can hand its datagrams to the kernel in batches and read the socket in batches. Every other
// socket, and the server's outside its tick, goes to ENet's own.
namespace {
template <typename F>
F Own(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}
} // namespace

extern "C" int enet_socket_send(ENetSocket socket, const ENetAddress* address, const ENetBuffer* buffers,
                                size_t bufferCount) {
    using tumblix::batching;
    if (batching && address && socket == batching->socket())
        return static_cast<int>(batching->Add(tumblix::SocketAddress(*address),
                                              reinterpret_cast<const iovec*>(buffers), bufferCount));
    static const auto own = Own<int (*)(ENetSocket, const ENetAddress*, const ENetBuffer*, size_t)>("enet_socket_send");
    return own(socket, address, buffers, bufferCount);
}

extern "C" int enet_socket_receive(ENetSocket socket, ENetAddress* address, ENetBuffer* buffers,
                                   size_t bufferCount) {
    using tumblix::readingAhead;
    if (readingAhead && address && bufferCount == 1 && socket == readingAhead->socket()) {
        sockaddr_in from{};
        const int got = readingAhead->Next(from, buffers[0].data, buffers[0].dataLength);
        if (got > 0) {
            address->host = from.sin_addr.s_addr;
            address->port = ntohs(from.sin_port);
        }
        return got;
    }
    static const auto own = Own<int (*)(ENetSocket, ENetAddress*, ENetBuffer*, size_t)>("enet_socket_receive");
    return own(socket, address, buffers, bufferCount);
}

extern "C" int enet_socket_wait(ENetSocket socket, enet_uint32* condition, enet_uint32 timeout) {
    // Datagrams read ahead count as waiting on the socket.
    using tumblix::readingAhead;
    if (readingAhead && socket == readingAhead->socket() && (*condition & ENET_SOCKET_WAIT_RECEIVE) &&
        readingAhead->Pending()) {
        *condition = ENET_SOCKET_WAIT_RECEIVE;
        return 0;
    }
    static const auto own = Own<int (*)(ENetSocket, enet_uint32*, enet_uint32)>("enet_socket_wait");
    return own(socket, condition, timeout);
}
