/*
 * Drives the client side of the room protocol from repeated calls to Service, which sends the
 * hello, unpacks arriving packets and passes each decoded message to the Handle overload for its
 * type. Those handlers update the room state first and raise the matching event afterwards, so an
 * event handler sees the new state and may call back into the connection. Requests check the
 * handshake and room state before sending, and their outcome comes back later as a message.
 * Leaving, creating or destroying an object and loading a scene also change the local copy at
 * once. A finished handshake is the gate for requests, and closing the link in any way clears the
 * room.
 */
#include "net/Client.h"

#include "net/Log.h"

#include <algorithm>

namespace tumblix {

namespace {
// Size of the window for the clock estimate: once a ninth sample comes in the oldest is dropped,
// so an old fast round trip cannot fix the offset for good.
constexpr size_t kClockSamples = 8;
}

// The switch has no default label, so a compiler that checks enum switches can point out a cause
// added without a name; a value outside the enum falls through to "Unknown".
const char* ToString(DisconnectCause cause) {
    switch (cause) {
    case DisconnectCause::ClientRequest:
        return "ClientRequest";
    case DisconnectCause::ServerClosed:
        return "ServerClosed";
    case DisconnectCause::VersionMismatch:
        return "VersionMismatch";
    case DisconnectCause::ConnectFailed:
        return "ConnectFailed";
    case DisconnectCause::ServerFull:
        return "ServerFull";
    }
    return "Unknown";
}

// The clock is kept by reference and must outlive the connection.
ClientConnection::ClientConnection(ClientSettings settings, const MsClock& clock)
    : settings_(std::move(settings)), clock_(clock) {}

// Closes the link without raising OnDisconnected, so the events object is not called during
// destruction.
ClientConnection::~ClientConnection() {
    if (link_) link_->Close();
}

// ------------------------------------------------------------------ connection

void ClientConnection::Connect(std::unique_ptr<ClientLink> link) {
    // Only an active link blocks a new one; a link still shutting down in closing_ does not. A
    // refused link is destroyed with the parameter.
    if (link_) {
        netlog::Error("net: Connect while already connected or connecting");
        return;
    }
    link_ = std::move(link);
    helloSent_ = welcomed_ = versionRefused_ = serverFull_ = false;
    // Offsets measured against the previous connection's server must not compete with the new
    // ones. offset_ itself keeps its last value until the Welcome brings a sample.
    samples_.clear();
    traffic_ = rateBase_ = {};
    rateAt_ = clock_.NowMs();
    sentPerSecond_ = receivedPerSecond_ = 0;
}

// Reports the disconnect at once, while the old link finishes closing in the background through
// Service. The event comes last, when link_ is already empty, so its handler may call Connect
// straight away.
void ClientConnection::Disconnect() {
    if (!link_) return;
    link_->Close();
    closing_ = std::move(link_);
    ClearRoom();
    leaving_ = false;
    welcomed_ = helloSent_ = false;
    if (events_) events_->OnDisconnected(DisconnectCause::ClientRequest);
}

// The end for a link that has already closed: unlike Disconnect there is nothing left to shut
// down, so it is released immediately.
void ClientConnection::Drop(DisconnectCause cause) {
    link_.reset();
    ClearRoom();
    leaving_ = false;
    welcomed_ = helloSent_ = false;
    if (events_) events_->OnDisconnected(cause);
}

void ClientConnection::Service() {
    // The link being shut down still needs pumping until it reports Closed. Its late messages are
    // drained and thrown away, since the room state they refer to is gone.
    if (closing_) {
        closing_->Service();
        Packet ignored;
        while (closing_->Receive(ignored)) {
        }
        if (closing_->State() == LinkState::Closed) closing_.reset();
    }
    if (!link_) return;
    link_->Service();
    // The hello goes out once per link, on the first Service that finds it connected. Its send
    // time starts the first round-trip measurement and later bounds which pongs are accepted.
    if (!helloSent_ && link_->State() == LinkState::Connected) {
        helloSent_ = true;
        helloSentAt_ = clock_.NowMs();
        SendRaw(msg::Hello{settings_.appId, settings_.version, settings_.nick});
    }
    Packet p;
    // The conditions are tested again for each packet because a handler may disconnect or pause in
    // the middle of the queue.
    while (link_ && !paused_ && link_->Receive(p))
        Handle(p);
    // Checked after the queue is read, so that a refusal sent just before the close has already
    // set its flag. The refusal flags are tested before helloSent_, which is true in those cases
    // too and would turn a version mismatch into ServerClosed. A close before any hello means the
    // connection never came up.
    if (link_ && link_->State() == LinkState::Closed) {
        Drop(versionRefused_ ? DisconnectCause::VersionMismatch
             : serverFull_   ? DisconnectCause::ServerFull
             : helloSent_    ? DisconnectCause::ServerClosed
                             : DisconnectCause::ConnectFailed);
        return;
    }
    if (welcomed_ && clock_.NowMs() >= nextPingAt_) Ping();
    MeasureRates(clock_.NowMs());
}

void ClientConnection::MeasureRates(int64_t now) {
    // Divides by the time that really passed, as Service may be called unevenly: 3000 bytes over
    // 1500 ms give 2000 per second. Until a full second is over the previous rates stand.
    if (now - rateAt_ < 1000) return;
    const double seconds = static_cast<double>(now - rateAt_) / 1000.0;
    sentPerSecond_ = static_cast<double>(traffic_.bytesSent - rateBase_.bytesSent) / seconds;
    receivedPerSecond_ = static_cast<double>(traffic_.bytesReceived - rateBase_.bytesReceived) / seconds;
    rateBase_ = traffic_;
    rateAt_ = now;
}

void ClientConnection::SendRaw(const ClientMessage& m, Channel channel) {
    if (!link_) return;
    Bytes bytes = Encode(m);
    SendBytes(bytes, channel);
}

void ClientConnection::SendBytes(std::span<const uint8_t> bytes, Channel channel) {
    if (!link_) return;
    traffic_.Sent(bytes.size());
    link_->Send(channel, bytes);
}

// True means the message was within the size limit and handed to the link, not that it arrived.
// The request methods get here only after Ready, and welcomed_ is cleared whenever the link goes,
// so a link exists.
bool ClientConnection::Send(const ClientMessage& m, Channel channel) {
    Bytes bytes = Encode(m);
    if (bytes.size() > wire::kMaxClientMessageBytes) {
        netlog::Error(std::string("net: ") + ToString(TypeOf(m)) + " of " + std::to_string(bytes.size()) +
                      " bytes is larger than the " + std::to_string(wire::kMaxClientMessageBytes) +
                      " a message may have; not sent");
        return false;
    }
    SendBytes(bytes, channel);
    return true;
}

// The local time travels inside the ping and comes back in the pong, so no list of outstanding
// pings is needed.
void ClientConnection::Ping() {
    const int64_t now = clock_.NowMs();
    nextPingAt_ = now + settings_.pingIntervalMs;
    SendRaw(msg::Ping{now});
}

// Assumes the answer spent half the round trip on its way back. With server time 5000, a round
// trip of 80 and local time 1200, the offset is 5000 + 40 - 1200 = 3840, so local time 1300 reads
// as 5140.
void ClientConnection::ClockSample(int32_t serverTime, int64_t rtt, int64_t now) {
    samples_.push_back({static_cast<int64_t>(serverTime) + rtt / 2 - now, rtt});
    if (samples_.size() > kClockSamples) samples_.pop_front();
    // The fastest round trip of the recent ones has the least unknown delay in it.
    auto best =
        std::min_element(samples_.begin(), samples_.end(),
                         [](const ClockSampleRec& a, const ClockSampleRec& b) { return a.rtt < b.rtt; });
    offset_ = best->offset;
    // The reported round trip is the latest one, not the fastest one that supplied the offset.
    rtt_ = rtt;
}

// Before the first Welcome the offset is 0, so this is just the wrapped local clock.
int32_t ClientConnection::ServerTimestamp() const {
    return WrapTimestamp(clock_.NowMs() + offset_);
}

// ------------------------------------------------------------------ state

const NetPlayer* ClientConnection::FindPlayer(int32_t actor) const {
    // The result points into the map. It survives other players coming and going, but not this
    // player's removal or the clearing of the room, so it should not be kept across Service.
    if (!InRoom()) return nullptr;
    auto it = players_.find(actor);
    return it == players_.end() ? nullptr : &it->second;
}

NetPlayer ClientConnection::Player(int32_t actor) const {
    if (const NetPlayer* p = FindPlayer(actor)) return *p;
    NetPlayer p;
    p.actor = actor;
    return p;
}

std::vector<NetPlayer> ClientConnection::Players() const {
    std::vector<NetPlayer> out;
    if (!InRoom()) return out;
    for (const auto& kv : players_)
        out.push_back(kv.second);
    return out;
}

// Resolves a view in three steps. A known object belongs to its owner, or to the master when the
// owner is 0. An unknown view from 1 to kViewsPerActor - 1 lies below the ranges CreateObject
// gives to actors 1 and up, and counts as placed in a scene, under the master. Anything else has
// no controller, and 0 matches no real actor.
int32_t ClientConnection::ControllerOf(int32_t view) const {
    if (!InRoom()) return 0;
    auto it = objects_.find(view);
    if (it != objects_.end()) return it->second.owner != 0 ? it->second.owner : room_->master;
    if (view > 0 && view < kViewsPerActor) return room_->master;
    return 0;
}

// The call name tables go too, because ids are agreed per room. leaving_ is left to the callers,
// which need different values for it.
void ClientConnection::ClearRoom() {
    room_.reset();
    players_.clear();
    objects_.clear();
    actor_ = 0;
    callNames_.clear();
    callIds_.clear();
    callsAsked_.clear();
}

// ------------------------------------------------------------------ requests

bool ClientConnection::Ready(const char* what) const {
    if (welcomed_) return true;
    netlog::Error(std::string("net: ") + what + " needs a connection to the server");
    return false;
}

// Also fails between LeaveRoom and the next join, since InRoom is false then.
bool ClientConnection::RoomReady(const char* what) const {
    if (!Ready(what)) return false;
    if (InRoom()) return true;
    netlog::Error(std::string("net: ") + what + " needs a room");
    return false;
}

// A true result only means the request went out. The answer arrives through Service as
// OnJoinedRoom or OnJoinRandomFailed; the other two ways into a room work the same with their own
// failure events.
bool ClientConnection::JoinRandomRoom() {
    if (!Ready("JoinRandomRoom")) return false;
    if (InRoom()) {
        netlog::Error("net: JoinRandomRoom while in a room");
        return false;
    }
    return Send(msg::JoinRandom{});
}

bool ClientConnection::CreateRoom(const std::string& name, const msg::RoomOptions& options) {
    if (!Ready("CreateRoom")) return false;
    if (InRoom()) {
        netlog::Error("net: CreateRoom while in a room");
        return false;
    }
    return Send(msg::CreateRoom{name, options});
}

bool ClientConnection::JoinRoom(const std::string& name) {
    if (!Ready("JoinRoom")) return false;
    if (InRoom()) {
        netlog::Error("net: JoinRoom while in a room");
        return false;
    }
    return Send(msg::JoinRoom{name});
}

// The local room disappears immediately, while OnLeftRoom waits for the server's confirmation.
// Until then leaving_ is what lets the LeftRoom handler recognise the answer.
bool ClientConnection::LeaveRoom() {
    if (!RoomReady("LeaveRoom")) return false;
    Send(msg::LeaveRoom{});
    ClearRoom();
    leaving_ = true;
    return true;
}

bool ClientConnection::SetRoomProperties(const Properties& props) {
    if (!RoomReady("SetRoomProperties")) return false;
    // CheckProperties returns the reason for a rejection, empty when the set is acceptable. The
    // local properties are not touched here; they change when a RoomPropsChanged message arrives.
    if (auto why = CheckProperties(props); !why.empty()) {
        netlog::Error("net: room properties not sent: " + why);
        return false;
    }
    return Send(msg::SetRoomProps{props});
}

bool ClientConnection::SetPlayerProperties(int32_t actor, const Properties& props) {
    if (!RoomReady("SetPlayerProperties")) return false;
    if (auto why = CheckProperties(props); !why.empty()) {
        netlog::Error("net: player properties not sent: " + why);
        return false;
    }
    return Send(msg::SetPlayerProps{actor, props});
}

bool ClientConnection::SetRoomOpen(bool open) {
    if (!RoomReady("SetRoomOpen")) return false;
    // Only the flag being changed is filled in; the other stays at the message's default.
    msg::SetRoomFlags m;
    m.open = open;
    return Send(m);
}

bool ClientConnection::SetRoomVisible(bool visible) {
    if (!RoomReady("SetRoomVisible")) return false;
    msg::SetRoomFlags m;
    m.visible = visible;
    return Send(m);
}

// The local master does not change until MasterSwitched arrives, so IsMaster keeps its old answer
// right after this call.
bool ClientConnection::SetMaster(int32_t actor) {
    if (!RoomReady("SetMaster")) return false;
    return Send(msg::SetMaster{actor});
}

bool ClientConnection::Call(int32_t view, const std::string& name, CallTarget target, int32_t actor,
                            const std::vector<PropertyValue>& args, Channel channel) {
    if (!RoomReady("a remote call")) return false;
    if (name.empty() || name.size() > wire::kMaxNameBytes || args.size() > wire::kMaxCallArgs) {
        netlog::Error("net: call '" + name + "' not sent: its name or argument count is out of bounds");
        return false;
    }
    // An unreliable call uses the short id once the room has agreed one. Otherwise the first call
    // with a name also sends a reliable DeclareCall, and the set keeps later ones from asking
    // again in this room. Meanwhile the call itself still goes out below under its full name.
    if (channel == Channel::Unreliable) {
        if (auto id = callIds_.find(name); id != callIds_.end())
            return Send(msg::StreamCall{view, id->second, target, actor, args}, channel);
        if (callsAsked_.insert(name).second) Send(msg::DeclareCall{name});
    }
    return Send(msg::Call{view, name, target, actor, args}, channel);
}

int32_t ClientConnection::CreateObject(const std::string& templateName, const Vector3& position,
                                       const Quaternion& rotation, bool roomObject) {
    if (!RoomReady("creating a networked object")) return 0;
    // Room objects have no owner and are controlled by the master, so another client could not act
    // on one after creating it.
    if (roomObject && !IsMaster()) {
        netlog::Error("net: only the master client creates room objects");
        return 0;
    }
    if (templateName.empty() || templateName.size() > wire::kMaxNameBytes) {
        netlog::Error("net: template name '" + templateName + "' is empty or too long");
        return 0;
    }
    // Valid numbers run from 1 to kViewsPerActor - 1; one more would reach into the next actor's
    // range. Destroying an object does not give its number back; only joining a room restarts the
    // count.
    if (nextView_ >= kViewsPerActor) {
        netlog::Error("net: this client has used up its view ids in this room");
        return 0;
    }
    // Each actor has its own block of ids, so the client can choose one without asking the server:
    // actor 3 with nextView_ at 2 gets 3 * kViewsPerActor + 2.
    const int32_t view = actor_ * kViewsPerActor + nextView_;
    if (!Send(msg::CreateObject{view, templateName, position, rotation, roomObject})) return 0;
    // Advanced only after a successful send, so an oversized message does not use up a number.
    ++nextView_;
    // Recorded at once so that calls on the view find their controller, and without
    // OnObjectCreated. Should the server announce the same view, the ObjectCreated handler ignores
    // it as known.
    objects_[view] = NetObjectInfo{view, roomObject ? 0 : actor_, templateName, position, rotation, true};
    return view;
}

bool ClientConnection::LoadScene(const std::string& name) {
    if (!RoomReady("LoadScene")) return false;
    if (!IsMaster()) {
        netlog::Error("net: only the master client loads a scene for the room");
        return false;
    }
    if (!Send(msg::LoadScene{name})) return false;
    // The master records the scene itself; no OnSceneLoad is raised from here.
    room_->scene = name;
    return true;
}

bool ClientConnection::DestroyObject(int32_t view) {
    if (!RoomReady("destroying a networked object")) return false;
    auto it = objects_.find(view);
    if (it == objects_.end()) {
        netlog::Error("net: no networked object " + std::to_string(view) + " to destroy");
        return false;
    }
    if (ControllerOf(view) != actor_) {
        netlog::Error("net: networked object " + std::to_string(view) + " is destroyed only by " +
                      (it->second.owner != 0 ? "its owner" : "the master client"));
        return false;
    }
    // The entry is erased only when the message could be sent, and without OnObjectRemoved.
    if (!Send(msg::DestroyObject{view})) return false;
    objects_.erase(it);
    return true;
}

// ------------------------------------------------------------------ events

void ClientConnection::Handle(const Packet& p) {
    std::string error;
    // A packet that cannot be split is dropped whole, but its bytes still count as received.
    if (!SplitPacket(p.bytes, parts_, error)) {
        traffic_.Received(p.bytes.size());
        netlog::Error("net: a packet from the server did not decode: " + error);
        return;
    }
    // A handler may drop the link; the packet's bytes stay valid, being the caller's.
    const auto parts = std::move(parts_);
    for (const auto& part : parts) {
        traffic_.Received(part.size());
        auto d = DecodeServerMessage(part);
        // A message that does not decode costs only itself; the rest of the packet is still
        // handled.
        if (!d.message) {
            netlog::Error("net: a message from the server did not decode: " + d.error);
            continue;
        }
        std::visit([&](auto&& m) { Handle(std::move(m), p.channel); }, std::move(*d.message));
        // Once a handler has disconnected, the remaining messages belong to a connection that is
        // over.
        if (!link_) break;
    }
    parts_ = std::move(parts);
}

void ClientConnection::Handle(msg::Welcome&& m, Channel) {
    // A repeated Welcome would measure a false round trip from the old hello and report the
    // connection twice.
    if (welcomed_) return;
    welcomed_ = true;
    online_ = m.online;
    const int64_t now = clock_.NowMs();
    // The time from hello to welcome is the first clock sample, so ServerTimestamp is already
    // estimated when OnConnectedToMaster is raised. The ping after it starts the regular schedule.
    ClockSample(m.serverTime, now - helloSentAt_, now);
    Ping();
    if (events_) events_->OnConnectedToMaster();
}

void ClientConnection::Handle(msg::Failure&& m, Channel) {
    // The three ways into a room have their own failure events and return here. Any other refusal
    // is logged and goes to OnRefused.
    switch (m.request) {
    case MsgType::JoinRandom:
        if (events_) events_->OnJoinRandomFailed(m.code, m.message);
        return;
    case MsgType::CreateRoom:
        if (events_) events_->OnCreateRoomFailed(m.code, m.message);
        return;
    case MsgType::JoinRoom:
        if (events_) events_->OnJoinRoomFailed(m.code, m.message);
        return;
    default:
        break;
    }
    // Only remembered here: the connection is not dropped until the link closes, and Service then
    // turns the flag into the disconnect cause.
    if (m.code == ErrorCode::VersionMismatch) versionRefused_ = true;
    if (m.code == ErrorCode::ServerFull) serverFull_ = true;
    netlog::Error(std::string("net: the server refused ") + ToString(m.request) + " (" + ToString(m.code) +
                  "): " + m.message);
    if (events_) events_->OnRefused(m.code, m.request, m.message);
}

void ClientConnection::Handle(msg::Joined&& m, Channel) {
    leaving_ = false;
    ClearRoom();
    RoomInfo info;
    info.name = std::move(m.room.name);
    info.open = m.room.open;
    info.visible = m.room.visible;
    info.maxPlayers = m.room.maxPlayers;
    info.master = m.room.master;
    info.scene = std::move(m.room.scene);
    info.props = std::move(m.room.props);
    room_ = std::move(info);
    // Names come in id order, so the table's size plus one is the next id, beginning at 1. room_
    // must already be set and leaving_ cleared, or the CallNamed handler would ignore them.
    for (auto& name : m.callNames)
        Handle(msg::CallNamed{static_cast<int32_t>(callNames_.size() + 1), std::move(name)}, Channel::Reliable);
    actor_ = m.localActor;
    nextView_ = 1;
    for (auto& p : m.players)
        players_[p.actor] =
            NetPlayer{p.actor, std::move(p.nick), std::move(p.props), p.actor == actor_, false};
    for (auto& [a, p] : players_)
        p.isMaster = a == room_->master;
    room_->playerCount = static_cast<int>(players_.size());
    if (events_ && m.created) events_->OnCreatedRoom();
    // InRoom is tested again because the OnCreatedRoom handler may already have left or
    // disconnected.
    if (events_ && InRoom()) events_->OnJoinedRoom();
}

void ClientConnection::Handle(msg::PlayerEntered&& m, Channel) {
    if (!InRoom() || players_.count(m.player.actor)) return;
    auto& p = players_[m.player.actor];
    p = NetPlayer{m.player.actor, std::move(m.player.nick), std::move(m.player.props), false,
                  m.player.actor == room_->master};
    room_->playerCount = static_cast<int>(players_.size());
    // The handler gets a copy, as it may clear the room and with it the map entry p refers to.
    if (events_) events_->OnPlayerEntered(NetPlayer(p));
}

void ClientConnection::Handle(msg::PlayerLeft&& m, Channel) {
    if (!InRoom()) return;
    auto it = players_.find(m.actor);
    if (it == players_.end()) return;
    // Objects and player are all taken out before the first event, so handlers see a consistent
    // room and may change it without upsetting the loop. Room objects have owner 0 and stay.
    // Handlers hear of the lost objects first, then of the player.
    std::vector<NetObjectInfo> gone;
    for (auto o = objects_.begin(); o != objects_.end();) {
        if (o->second.owner == m.actor) {
            gone.push_back(std::move(o->second));
            o = objects_.erase(o);
        } else {
            ++o;
        }
    }
    NetPlayer left = std::move(it->second);
    players_.erase(it);
    room_->playerCount = static_cast<int>(players_.size());
    for (const auto& o : gone)
        if (events_) events_->OnObjectRemoved(o);
    if (events_) events_->OnPlayerLeft(left);
}

void ClientConnection::Handle(msg::RoomPropsChanged&& m, Channel) {
    if (!InRoom()) return;
    // Merges by key: properties not mentioned keep their values, and the event carries just the
    // changed ones.
    for (const auto& [k, v] : m.props)
        room_->props[k] = v;
    if (events_) events_->OnRoomPropertiesChanged(m.props);
}

void ClientConnection::Handle(msg::PlayerPropsChanged&& m, Channel) {
    if (!InRoom()) return;
    auto it = players_.find(m.actor);
    if (it == players_.end()) return;
    for (const auto& [k, v] : m.props)
        it->second.props[k] = v;
    if (events_) events_->OnPlayerPropertiesChanged(NetPlayer(it->second), m.props);
}

void ClientConnection::Handle(msg::RoomFlagsChanged&& m, Channel) {
    if (!InRoom()) return;
    room_->open = m.open;
    room_->visible = m.visible;
}

void ClientConnection::Handle(msg::MasterSwitched&& m, Channel) {
    if (!InRoom() || !players_.count(m.actor)) return;
    // This also hands over control of room objects and scene views, since ControllerOf reads the
    // master from here.
    room_->master = m.actor;
    for (auto& [a, p] : players_)
        p.isMaster = a == m.actor;
    if (events_) events_->OnMasterSwitched(NetPlayer(players_[m.actor]));
}

void ClientConnection::Handle(msg::CallReceived&& m, Channel channel) {
    if (!InRoom()) return;
    // The server checked the sender already; this catches a stream that overtook a change of hands.
    if (ControllerOf(m.view) != m.sender) {
        // On the unreliable channel a late call from the former controller is to be expected, so
        // it is dropped without a log line; on the reliable one it is reported.
        if (channel == Channel::Reliable)
            netlog::Error("net: call '" + m.name + "' on view " + std::to_string(m.view) + " from actor " +
                          std::to_string(m.sender) + ", who does not control it; ignored");
        return;
    }
    if (events_) events_->OnCall(NetCall{m.sender, m.view, std::move(m.name), std::move(m.args), channel});
}

void ClientConnection::Handle(msg::CallNamed&& m, Channel) {
    // Ids start at 1, and the upper bound also limits how far the resize below can grow the table.
    if (!InRoom() || m.id < 1 || static_cast<size_t>(m.id) > wire::kMaxCallIds) return;
    // Ids may leave gaps: if id 3 comes first, slots 1 and 2 stay empty, and the stream handler
    // treats an empty name as not yet known.
    if (callNames_.size() < static_cast<size_t>(m.id)) callNames_.resize(m.id);
    if (!callNames_[m.id - 1].empty()) return; // ids are never reassigned in a room
    // Must come before the next line, which moves the name away. emplace keeps the earlier id if
    // the name already has one.
    callIds_.emplace(m.name, m.id);
    callNames_[m.id - 1] = std::move(m.name);
}

void ClientConnection::Handle(msg::StreamReceived&& m, Channel channel) {
    if (!InRoom()) return;
    // The id's name travels reliably and a stream may overtake it: only the newest matters anyway.
    if (m.id < 1 || static_cast<size_t>(m.id) > callNames_.size() || callNames_[m.id - 1].empty()) return;
    // Restores the name and continues as an ordinary call, so the controller check applies to
    // streams as well.
    Handle(msg::CallReceived{m.sender, m.view, callNames_[m.id - 1], std::move(m.args)}, channel);
}

void ClientConnection::Handle(msg::ObjectCreated&& m, Channel) {
    if (!InRoom() || objects_.count(m.view)) return;
    auto& o = objects_[m.view];
    o = NetObjectInfo{m.view, m.owner, std::move(m.templateName), m.position, m.rotation, false};
    if (events_) events_->OnObjectCreated(NetObjectInfo(o));
}

void ClientConnection::Handle(msg::ObjectDestroyed&& m, Channel) {
    if (!InRoom()) return;
    auto it = objects_.find(m.view);
    if (it == objects_.end()) return;
    // Must run while the entry is still in the map, because ControllerOf looks up the owner there.
    if (ControllerOf(m.view) != m.sender) {
        netlog::Error("net: object " + std::to_string(m.view) + " destroyed by actor " +
                      std::to_string(m.sender) + ", who does not control it; ignored");
        return;
    }
    NetObjectInfo gone = std::move(it->second);
    objects_.erase(it);
    if (events_) events_->OnObjectRemoved(gone);
}

void ClientConnection::Handle(msg::SceneLoaded&& m, Channel) {
    if (!InRoom()) return;
    room_->scene = m.name;
    if (events_) events_->OnSceneLoad(m.name);
}

void ClientConnection::Handle(msg::LeftRoom&&, Channel) {
    // Without a LeaveRoom pending, or after a new Joined has cleared the flag, the confirmation
    // means nothing and raises no event.
    if (!leaving_) return;
    leaving_ = false;
    if (events_) events_->OnLeftRoom();
}

void ClientConnection::Handle(msg::Pong&& m, Channel) {
    const int64_t now = clock_.NowMs();
    // Only an answer to a ping of this connection is a clock sample; any other echo makes no round trip.
    if (m.clientMs < helloSentAt_ || m.clientMs > now) return;
    online_ = m.online;
    ClockSample(m.serverTime, now - m.clientMs, now);
}

} // namespace tumblix
