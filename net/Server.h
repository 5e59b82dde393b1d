// The room server without a transport: rooms, players, properties, calls, networked objects, scene loads,
// the master client and the clock. A transport feeds it packets and carries out what it sends.
#pragma once

#include "net/Clock.h"
#include "net/Log.h"
#include "net/Protocol.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace tumblix {

using PeerId = uint32_t;

// What the server asks of its transport.
class ServerOutput {
public:
    virtual ~ServerOutput() = default;
    virtual void Send(PeerId peer, Channel channel, std::span<const uint8_t> bytes) = 0;
    // The same bytes to several peers; a transport may share one packet among them.
    virtual void SendToMany(std::span<const PeerId> peers, Channel channel, std::span<const uint8_t> bytes) {
        for (PeerId p : peers)
            Send(p, channel, bytes);
    }
    // Delivers what was sent to the peer so far, then closes it. The server has already forgotten it.
    virtual void Disconnect(PeerId peer) = 0;
};

struct ServerConfig {
    std::string appId = "tumblix";
    std::string version = "1";
    int maxRooms = 1000;
    int maxPlayersPerRoom = 16;     // a room created with max players 0 gets this
    int maxPropsPerTable = 64;      // keys a room or a player may hold
    size_t maxTableBytes = 8192;    // wire size a room's or a player's table may reach, so a join stays small
    int maxObjectsPerPlayer = 256;  // networked objects a player owns at once
    int maxObjectsPerRoom = 4096;   // all networked objects of a room, room objects included
    double messagesPerSecond = 200; // sustained rate per peer
    double messageBurst = 400;      // messages a peer may send at once after being quiet
    double bytesPerSecond = 32768;  // sustained message bytes per peer
    double byteBurst = 131072;      // message bytes a peer may send at once after being quiet
    int64_t helloTimeoutMs = 2000;  // a peer that has not said hello by then is closed
    int64_t timestampOriginMs = 0;  // server timestamp at clock 0; tests start near the wrap with it
    // When not empty, the only template and scene names the server lets peers use.
    std::set<std::string> templates;
    std::set<std::string> scenes;
};

class Server {
public:
    Server(ServerConfig config, const MsClock& clock, ServerOutput& output);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    void OnConnect(PeerId peer);
    void OnReceive(PeerId peer, Channel channel, std::span<const uint8_t> bytes);
    void OnDisconnect(PeerId peer);
    void Tick(); // closes peers that never said hello; looks only at those whose time is up

    int32_t Timestamp() const { return WrapTimestamp(clock_.NowMs() + config_.timestampOriginMs); }
    int PlayersOnline() const { return online_; }
    size_t PeerCount() const { return peers_.size(); }
    size_t RoomCount() const { return rooms_.size(); }
    const ServerConfig& Config() const { return config_; }

    struct Stats {
        uint64_t received = 0, sent = 0, refused = 0, relayedCalls = 0;
    };
    const Stats& GetStats() const { return stats_; }
    // One peer's traffic since it connected; null for a peer the server does not know.
    const Traffic* PeerTraffic(PeerId peer) const;

    // A read-only look at one room, for tests and the operator's log.
    struct RoomSummary {
        std::string name;
        bool open = false, visible = false;
        int maxPlayers = 0, master = 0;
        std::vector<int32_t> actors;
        std::vector<int32_t> views;
        std::string scene;
        Properties props;
        std::map<int32_t, Properties> playerProps;
        bool operator==(const RoomSummary&) const = default;
    };
    bool Summarize(const std::string& room, RoomSummary& out) const;

private:
    struct Room;
    struct Peer;

    void Handle(Peer& p, Channel ch, ClientMessage&& m);
    void Handle(Peer& p, Channel ch, msg::Hello&& m);
    void Handle(Peer& p, Channel ch, msg::JoinRandom&& m);
    void Handle(Peer& p, Channel ch, msg::CreateRoom&& m);
    void Handle(Peer& p, Channel ch, msg::JoinRoom&& m);
    void Handle(Peer& p, Channel ch, msg::LeaveRoom&& m);
    void Handle(Peer& p, Channel ch, msg::SetRoomProps&& m);
    void Handle(Peer& p, Channel ch, msg::SetPlayerProps&& m);
    void Handle(Peer& p, Channel ch, msg::SetRoomFlags&& m);
    void Handle(Peer& p, Channel ch, msg::SetMaster&& m);
    void Handle(Peer& p, Channel ch, msg::Call&& m);
    void Handle(Peer& p, Channel ch, msg::CreateObject&& m);
    void Handle(Peer& p, Channel ch, msg::LoadScene&& m);
    void Handle(Peer& p, Channel ch, msg::Ping&& m);
    void Handle(Peer& p, Channel ch, msg::DestroyObject&& m);
    void Handle(Peer& p, Channel ch, msg::DeclareCall&& m);
    void Handle(Peer& p, Channel ch, msg::StreamCall&& m);
    // The actor who may call on `view`, 0 when there is no such view (a refusal has been sent for a reliable
    // call).
    int32_t CallController(Peer& p, Channel ch, MsgType request, int32_t view);
    // The controller check and the one target of a remote call, named or compact; relays make()'s message.
    template <class Make>
    void RelayCall(Peer& p, Channel ch, MsgType request, int32_t view, CallTarget target, int32_t actor,
                   const std::string& name, Make&& make);

    void Join(Peer& p, Room& room, bool created);
    void Leave(Peer& p);
    // Takes one message of `bytes` from the peer's budgets; false when either is used up.
    bool TakeTokens(Peer& p, size_t bytes);
    // A request the server turns down. Rule breaks are logged; ordinary answers ("no room free") are not.
    void Refuse(Peer& p, MsgType request, ErrorCode code, const std::string& reason);
    void Send(PeerId peer, Channel ch, const ServerMessage& m);
    void SendEncoded(PeerId peer, Channel ch, const Bytes& bytes);
    // Encodes once for the whole room; `except` (an actor) is skipped.
    void Broadcast(const Room& room, Channel ch, const ServerMessage& m, int32_t except = 0);
    std::string Who(const Peer& p) const;
    Room* Find(const std::string& name);

    ServerConfig config_;
    const MsClock& clock_;
    ServerOutput& out_;
    std::unordered_map<PeerId, std::unique_ptr<Peer>> peers_;
    std::map<std::string, std::unique_ptr<Room>> rooms_;
    std::deque<std::pair<int64_t, PeerId>> helloDue_; // by deadline, as peers came
    std::vector<PeerId> fanOut_;                      // receivers of one broadcast
    std::vector<Room*> roomOrder_; // oldest first: random join fills the oldest room with a place
    uint64_t roomSerial_ = 0;
    int online_ = 0;
    Stats stats_;
    netlog::Throttle throttle_;
};

} // namespace tumblix
