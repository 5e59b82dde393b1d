/*
 * Runs the server's side of rooms: it takes each peer's packets, checks them against the sender's
 * rights and the room's limits, changes the room and tells its members. A packet passes the rate
 * limit, the decoder and the hello check before it reaches the handler for its message type. That
 * handler either answers through Refuse and leaves the room as it was, or applies the change and
 * sends the result. Peers and rooms point at each other, so Join and Leave must keep both sides in
 * step. Time and output come in through the clock and output objects given to the constructor.
 */
#include "net/Server.h"

#include "net/Log.h"

#include <algorithm>

namespace tumblix {

// A room lives from CreateRoom until its last member leaves. Between messages it has at least one
// member, and master is the actor number of one of them.
struct Server::Room {
    struct Member {
        PeerId peer = 0;
        // Points into the Peer, which is held by unique_ptr and so keeps its address. OnDisconnect
        // calls Leave before it erases the peer, so the pointer does not dangle.
        Traffic* traffic = nullptr; // the peer's, which outlives its membership
        std::string nick;
        Properties props;
        // Counts only objects this member owns. Room objects count toward the room's total alone,
        // so CreateObject and DestroyObject skip this field for them.
        int objects = 0;
    };
    struct Object {
        // Owner 0 marks a room object. Actor numbers start at 1, so 0 cannot be mistaken for a
        // player.
        int32_t view = 0, owner = 0;
        std::string templateName;
        Vector3 position{0.0f};
        Quaternion rotation{1, 0, 0, 0};
    };

    std::string name;
    bool open = true, visible = true;
    int maxPlayers = 0;
    Properties props;
    std::map<int32_t, Member> members; // by actor number: the order the players are listed in
    int32_t master = 0;
    // Only ever goes up, so a number is not handed out twice in one room. A newcomer therefore
    // cannot inherit the view range of someone who left, where room objects that person created
    // may still be in use.
    int32_t nextActor = 1;
    std::vector<Object> objects; // in creation order, the order late joiners see them in
    std::string scene;
    // Only appended to while the room lives, which keeps an id valid once it is agreed: the name
    // at index 0 has id 1, the next id 2.
    std::vector<std::string> callNames; // streamed calls' names by id - 1

    const Object* FindObject(int32_t view) const {
        for (const auto& o : objects)
            if (o.view == view) return &o;
        return nullptr;
    }
    msg::RoomState State() const { return {name, open, visible, maxPlayers, master, scene, props}; }
};

// What the server knows of one connection. room and actor are set together by Join and cleared
// together by Leave: a null room goes with actor 0.
struct Server::Peer {
    PeerId id = 0;
    bool welcomed = false;
    // Join copies this into the room's member entry, which is what other players are shown.
    std::string nick;
    Room* room = nullptr;
    int32_t actor = 0;
    int64_t connectedAt = 0;
    // What is left to spend on messages and on bytes. Doubles, so the fraction of a token earned
    // in a few milliseconds is kept.
    double tokens = 0, byteTokens = 0;
    int64_t refilledAt = 0;
    // Far enough in the past that the first notice goes out at once, and halved so that
    // subtracting it from the current time does not overflow.
    int64_t lastRateNoticeAt = INT64_MIN / 2;
    Traffic traffic;
};

namespace {

// A peer's writes merged into a table must keep the table within its key and byte bounds.
bool FitsTable(const Properties& table, const Properties& write, int maxKeys, size_t maxBytes) {
    // Merging into a copy counts an overwritten key once and leaves the real table alone if the
    // write is refused. With 3 keys in the table and a write of 2, one of them already there, the
    // result has 4 keys, not 5. Bytes are measured on the merged table too, so replacing a long
    // value with a short one frees room.
    Properties merged = table;
    for (const auto& [k, v] : write)
        merged[k] = v;
    return merged.size() <= static_cast<size_t>(maxKeys) && WireBytes(merged) <= maxBytes;
}

} // namespace

Server::Server(ServerConfig config, const MsClock& clock, ServerOutput& output)
    : config_(std::move(config)), clock_(clock), out_(output) {}

// Defined here, where Room and Peer are complete types, because destroying the unique_ptrs that
// hold them needs their full definitions.
Server::~Server() = default;

// ------------------------------------------------------------------ transport events

void Server::OnConnect(PeerId id) {
    auto p = std::make_unique<Peer>();
    p->id = id;
    p->connectedAt = clock_.NowMs();
    // Both budgets start full, so a new client can send its opening burst without waiting for a
    // refill.
    p->tokens = config_.messageBurst;
    p->byteTokens = config_.byteBurst;
    p->refilledAt = p->connectedAt;
    // The timeout is the same for each peer, so appending keeps the queue sorted by due time as
    // long as the clock does not run backwards. Tick relies on that.
    helloDue_.emplace_back(p->connectedAt + config_.helloTimeoutMs, id);
    peers_[id] = std::move(p);
}

void Server::OnDisconnect(PeerId id) {
    auto it = peers_.find(id);
    if (it == peers_.end()) return;
    Peer& p = *it->second;
    // Must come before the erase: Leave reads the peer and tells the others in its room that it is
    // gone.
    if (p.room) Leave(p);
    // online_ counts only peers that completed the hello, so one that never did must not lower it.
    if (p.welcomed) --online_;
    peers_.erase(it);
}

// Closes connections whose hello is overdue. It looks only at the front of the queue and stops at
// the first entry not yet due.
void Server::Tick() {
    const int64_t now = clock_.NowMs();
    while (!helloDue_.empty() && helloDue_.front().first <= now) {
        const PeerId id = helloDue_.front().second;
        helloDue_.pop_front();
        auto it = peers_.find(id);
        // Entries are not removed when a peer says hello or disconnects, so many that come due are
        // stale and are skipped here.
        if (it == peers_.end() || it->second->welcomed) continue;
        throttle_.Info("hello", now,
                       "net: peer " + std::to_string(id) + " sent no hello in time; closing it");
        // A peer without a hello cannot be in a room and is not counted in online_, so erasing it
        // is enough. Since it is erased before the disconnect, an OnDisconnect for the same id
        // finds nothing and returns.
        peers_.erase(it);
        out_.Disconnect(id);
    }
}

void Server::OnReceive(PeerId id, Channel ch, std::span<const uint8_t> bytes) {
    auto it = peers_.find(id);
    if (it == peers_.end()) return;
    Peer& p = *it->second;
    ++stats_.received;
    p.traffic.Received(bytes.size());
    // Charged before decoding, so a flood costs no parsing, and malformed packets use up the
    // allowance like good ones.
    if (!TakeTokens(p, bytes.size())) {
        // One notice per second at most, so a flood cannot turn the server into an amplifier.
        const int64_t now = clock_.NowMs();
        ++stats_.refused;
        if (now - p.lastRateNoticeAt >= 1000) {
            p.lastRateNoticeAt = now;
            // TakeTokens takes nothing when it refuses. If a whole message token is still there,
            // it must have been the byte budget that fell short.
            const bool bytesOut = p.tokens >= 1.0;
            const std::string limit =
                bytesOut
                    ? "byte rate above " + std::to_string(static_cast<int64_t>(config_.bytesPerSecond)) + "/s"
                    : "message rate above " + std::to_string(static_cast<int>(config_.messagesPerSecond)) +
                          "/s";
            throttle_.Info(bytesOut ? "bytes" : "rate", now, "net: " + Who(p) + ": " + limit + "; dropping");
            Send(p.id, Channel::Reliable,
                 msg::Failure{ErrorCode::RateLimited, MsgType::Ping,
                              bytesOut ? "too many bytes; some messages were dropped"
                                       : "too many messages; some were dropped"});
        }
        return;
    }
    auto d = DecodeClientMessage(bytes);
    if (!d.message) {
        // The type may have been read even though the rest failed, in which case the client learns
        // which request was refused.
        Refuse(p, d.type.value_or(MsgType::Unknown), ErrorCode::BadMessage, d.error);
        return;
    }
    // Past this check the other handlers can count on a welcomed peer.
    if (!p.welcomed && !std::holds_alternative<msg::Hello>(*d.message)) {
        Refuse(p, TypeOf(*d.message), ErrorCode::NotWelcome, "say hello first");
        return;
    }
    Handle(p, ch, std::move(*d.message));
}

// A token bucket for messages and another for bytes. Each call first adds what the elapsed time
// has earned, capped at the burst size, then pays one message token and one byte token per byte.
// At 50 messages per second, for example, 200 ms earn 10 tokens. A message larger than byteBurst
// cannot pass however long the peer waits.
bool Server::TakeTokens(Peer& p, size_t bytes) {
    const int64_t now = clock_.NowMs();
    if (now > p.refilledAt) {
        const double seconds = static_cast<double>(now - p.refilledAt) / 1000.0;
        p.tokens = std::min(config_.messageBurst, p.tokens + seconds * config_.messagesPerSecond);
        p.byteTokens = std::min(config_.byteBurst, p.byteTokens + seconds * config_.bytesPerSecond);
        p.refilledAt = now;
    }
    const auto cost = static_cast<double>(bytes);
    // Both budgets are checked before either is charged, so a refused message costs nothing.
    if (p.tokens < 1.0 || p.byteTokens < cost) return false;
    p.tokens -= 1.0;
    p.byteTokens -= cost;
    return true;
}

void Server::Handle(Peer& p, Channel ch, ClientMessage&& m) {
    // Overload resolution picks the handler from the type held in the variant. Each alternative
    // needs its own Handle overload: without one, the body would convert back into a ClientMessage
    // and call this function again without end.
    std::visit([&](auto&& body) { Handle(p, ch, std::move(body)); }, std::move(m));
}

// ------------------------------------------------------------------ handshake and matchmaking

void Server::Handle(Peer& p, Channel, msg::Hello&& m) {
    if (p.welcomed) {
        Refuse(p, MsgType::Hello, ErrorCode::NotAllowed, "hello was already said");
        return;
    }
    if (m.appId != config_.appId || m.version != config_.version) {
        Refuse(p, MsgType::Hello, ErrorCode::VersionMismatch,
               "server runs " + config_.appId + " " + config_.version + ", client is " + m.appId + " " +
                   m.version);
        // The id is copied because p dies with the erase. The refusal above has to be sent first,
        // since Refuse still reads p.
        const PeerId id = p.id;
        peers_.erase(id); // p is gone from here on
        out_.Disconnect(id);
        return;
    }
    p.welcomed = true;
    p.nick = std::move(m.nick);
    // Raised before the reply, so the number in Welcome includes this peer.
    ++online_;
    Send(p.id, Channel::Reliable, msg::Welcome{Timestamp(), online_});
}

Server::Room* Server::Find(const std::string& name) {
    auto it = rooms_.find(name);
    return it == rooms_.end() ? nullptr : it->second.get();
}

void Server::Handle(Peer& p, Channel, msg::JoinRandom&&) {
    if (p.room)
        return Refuse(p, MsgType::JoinRandom, ErrorCode::AlreadyInRoom, "already in room " + p.room->name);
    // Rooms are tried in creation order, so the oldest one that fits fills up first.
    for (Room* r : roomOrder_) {
        // The last condition shuts a room that has used up its actor numbers, even if places are
        // free. The highest view id is then 20000 * 100000 + 99999 = 2000099999, which still fits
        // an int32.
        if (r->open && r->visible && static_cast<int>(r->members.size()) < r->maxPlayers &&
            r->nextActor <= kMaxActorNumber) {
            Join(p, *r, false);
            return;
        }
    }
    Refuse(p, MsgType::JoinRandom, ErrorCode::NoMatchFound, "no open, visible room with a free place");
}

void Server::Handle(Peer& p, Channel, msg::CreateRoom&& m) {
    if (p.room)
        return Refuse(p, MsgType::CreateRoom, ErrorCode::AlreadyInRoom, "already in room " + p.room->name);
    if (static_cast<int>(rooms_.size()) >= config_.maxRooms)
        return Refuse(p, MsgType::CreateRoom, ErrorCode::TooManyRooms,
                      "the server holds its maximum of " + std::to_string(config_.maxRooms) + " rooms");
    if (m.options.maxPlayers > config_.maxPlayersPerRoom)
        return Refuse(p, MsgType::CreateRoom, ErrorCode::LimitReached,
                      "rooms hold at most " + std::to_string(config_.maxPlayersPerRoom) + " players");
    std::string name = std::move(m.name);
    if (name.empty()) {
        // Clients may have taken such a name themselves, so the counter moves on until one is
        // free: if room-1 exists, the next try is room-2.
        do
            name = "room-" + std::to_string(++roomSerial_);
        while (rooms_.count(name));
    }
    if (rooms_.count(name))
        return Refuse(p, MsgType::CreateRoom, ErrorCode::NameTaken, "room " + name + " exists");
    auto room = std::make_unique<Room>();
    room->name = name;
    room->open = m.options.open;
    room->visible = m.options.visible;
    // Zero or less means no wish of the client's own, and the server's limit applies.
    room->maxPlayers = m.options.maxPlayers > 0 ? m.options.maxPlayers : config_.maxPlayersPerRoom;
    Room& r = *room;
    // The map owns the room and roomOrder_ only points at it. Both must be updated together, here
    // and in Leave.
    rooms_[name] = std::move(room);
    roomOrder_.push_back(&r);
    netlog::Info("net: room " + name + " created by " + Who(p));
    // The creator joins in the same step and gets actor number 1, so no other message finds the
    // room empty or without a master.
    Join(p, r, true);
}

void Server::Handle(Peer& p, Channel, msg::JoinRoom&& m) {
    if (p.room)
        return Refuse(p, MsgType::JoinRoom, ErrorCode::AlreadyInRoom, "already in room " + p.room->name);
    Room* r = Find(m.name);
    if (!r) return Refuse(p, MsgType::JoinRoom, ErrorCode::RoomNotFound, "no room named " + m.name);
    if (!r->open) return Refuse(p, MsgType::JoinRoom, ErrorCode::RoomClosed, "room " + m.name + " is closed");
    if (static_cast<int>(r->members.size()) >= r->maxPlayers || r->nextActor > kMaxActorNumber)
        return Refuse(p, MsgType::JoinRoom, ErrorCode::RoomFull, "room " + m.name + " is full");
    Join(p, *r, false);
}

// Callers have already checked that the peer is in no room and that this one has a place and an
// actor number left. The newcomer gets the room's state first, then its objects one by one, and
// only then do the others hear of the arrival.
void Server::Join(Peer& p, Room& r, bool created) {
    const int32_t actor = r.nextActor++;
    r.members[actor] = Room::Member{p.id, &p.traffic, p.nick, {}, 0};
    // Set before State() is called below, so the creator's own snapshot names it as master.
    if (created) r.master = actor;
    p.room = &r;
    p.actor = actor;

    msg::Joined joined{r.State(), actor, created, {}, r.callNames};
    // The newcomer was added above and so finds itself in this list.
    for (const auto& [a, mem] : r.members)
        joined.players.push_back({a, mem.nick, mem.props});
    Send(p.id, Channel::Reliable, joined);
    for (const auto& o : r.objects)
        Send(p.id, Channel::Reliable,
             msg::ObjectCreated{o.view, o.owner, o.templateName, o.position, o.rotation});
    // The properties are empty because each membership starts with a fresh table; nothing carries
    // over from an earlier room.
    Broadcast(r, Channel::Reliable, msg::PlayerEntered{{actor, p.nick, {}}}, actor);
}

void Server::Handle(Peer& p, Channel, msg::LeaveRoom&&) {
    if (!p.room) return Refuse(p, MsgType::LeaveRoom, ErrorCode::NotInRoom, "not in a room");
    Leave(p);
    Send(p.id, Channel::Reliable, msg::LeftRoom{});
}

// Needs a peer that is in a room. It is also used when a connection drops, so it does not write to
// the leaver; the LeaveRoom handler sends LeftRoom itself.
void Server::Leave(Peer& p) {
    Room& r = *p.room;
    const int32_t actor = p.actor;
    p.room = nullptr;
    p.actor = 0;
    r.members.erase(actor);
    // Objects the player owned go with it, and the others get only PlayerLeft, with no
    // ObjectDestroyed for each. Room objects have owner 0 and stay, even those this player
    // created.
    std::erase_if(r.objects, [actor](const Room::Object& o) { return o.owner == actor; });
    if (r.members.empty()) {
        netlog::Info("net: room " + r.name + " is empty; removing it");
        std::erase(roomOrder_, &r);
        // A copy, because r.name is destroyed along with the room during the erase.
        const std::string name = r.name;
        rooms_.erase(name); // r is gone from here on
        return;
    }
    Broadcast(r, Channel::Reliable, msg::PlayerLeft{actor});
    if (r.master == actor) {
        // members is sorted by actor number and not empty here. If 2, 5 and 7 were present and
        // master 2 leaves, 5 takes over.
        r.master = r.members.begin()->first; // the lowest actor number
        Broadcast(r, Channel::Reliable, msg::MasterSwitched{r.master});
    }
}

// ------------------------------------------------------------------ room state

void Server::Handle(Peer& p, Channel, msg::SetRoomProps&& m) {
    if (!p.room) return Refuse(p, MsgType::SetRoomProps, ErrorCode::NotInRoom, "not in a room");
    Room& r = *p.room;
    if (r.master != p.actor)
        return Refuse(p, MsgType::SetRoomProps, ErrorCode::NotAllowed,
                      "only the master client writes room properties");
    if (!FitsTable(r.props, m.props, config_.maxPropsPerTable, config_.maxTableBytes))
        return Refuse(p, MsgType::SetRoomProps, ErrorCode::LimitReached,
                      "a room holds at most " + std::to_string(config_.maxPropsPerTable) + " properties of " +
                          std::to_string(config_.maxTableBytes) + " bytes in all");
    // Copied rather than moved, since the same table goes out in the broadcast. The broadcast
    // carries only the keys written, not the whole merged table, and reaches the writer too.
    for (const auto& [k, v] : m.props)
        r.props[k] = v;
    Broadcast(r, Channel::Reliable, msg::RoomPropsChanged{p.actor, std::move(m.props)});
}

void Server::Handle(Peer& p, Channel, msg::SetPlayerProps&& m) {
    if (!p.room) return Refuse(p, MsgType::SetPlayerProps, ErrorCode::NotInRoom, "not in a room");
    Room& r = *p.room;
    // Looked up before the rights are checked, so a wrong actor number is reported as an unknown
    // player even to someone who could not write there anyway.
    auto target = r.members.find(m.actor);
    if (target == r.members.end())
        return Refuse(p, MsgType::SetPlayerProps, ErrorCode::UnknownPlayer,
                      "no player " + std::to_string(m.actor) + " in the room");
    if (m.actor != p.actor && r.master != p.actor)
        return Refuse(p, MsgType::SetPlayerProps, ErrorCode::NotAllowed,
                      "a player writes only its own properties unless it is the master client");
    if (!FitsTable(target->second.props, m.props, config_.maxPropsPerTable, config_.maxTableBytes))
        return Refuse(p, MsgType::SetPlayerProps, ErrorCode::LimitReached,
                      "a player holds at most " + std::to_string(config_.maxPropsPerTable) +
                          " properties of " + std::to_string(config_.maxTableBytes) + " bytes in all");
    for (const auto& [k, v] : m.props)
        target->second.props[k] = v;
    Broadcast(r, Channel::Reliable, msg::PlayerPropsChanged{p.actor, m.actor, std::move(m.props)});
}

void Server::Handle(Peer& p, Channel, msg::SetRoomFlags&& m) {
    if (!p.room) return Refuse(p, MsgType::SetRoomFlags, ErrorCode::NotInRoom, "not in a room");
    Room& r = *p.room;
    if (r.master != p.actor)
        return Refuse(p, MsgType::SetRoomFlags, ErrorCode::NotAllowed,
                      "only the master client opens, closes or hides the room");
    // A flag missing from the request keeps its value; the broadcast then states both as they now
    // stand.
    if (m.open) r.open = *m.open;
    if (m.visible) r.visible = *m.visible;
    Broadcast(r, Channel::Reliable, msg::RoomFlagsChanged{r.open, r.visible});
}

void Server::Handle(Peer& p, Channel, msg::SetMaster&& m) {
    if (!p.room) return Refuse(p, MsgType::SetMaster, ErrorCode::NotInRoom, "not in a room");
    Room& r = *p.room;
    if (r.master != p.actor)
        return Refuse(p, MsgType::SetMaster, ErrorCode::NotAllowed,
                      "only the master client hands the master role on");
    if (!r.members.count(m.actor))
        return Refuse(p, MsgType::SetMaster, ErrorCode::UnknownPlayer,
                      "no player " + std::to_string(m.actor) + " in the room");
    // Handing the role to oneself changes nothing and is neither refused nor announced.
    if (m.actor == r.master) return;
    r.master = m.actor;
    Broadcast(r, Channel::Reliable, msg::MasterSwitched{r.master});
}

// Returns the actor allowed to call on this view, or 0 if there is none. On 0 any refusal has
// already been sent, so the caller just returns.
int32_t Server::CallController(Peer& p, Channel ch, MsgType request, int32_t view) {
    Room& r = *p.room;
    if (const Room::Object* o = r.FindObject(view)) return o->owner != 0 ? o->owner : r.master;
    // Ids 1 to 99999 are actor 0's range. They are not listed in objects, so the server accepts
    // any id in it without knowing whether the scene has such a view.
    if (view > 0 && view < kViewsPerActor) return r.master; // a view placed in the scene
    // A stream may overtake the creation of its object; only a reliable call is an error.
    if (ch == Channel::Reliable)
        Refuse(p, request, ErrorCode::UnknownView, "no view " + std::to_string(view) + " in the room");
    return 0;
}

template <class Make>
void Server::RelayCall(Peer& p, Channel ch, MsgType request, int32_t view, CallTarget target, int32_t actor,
                       const std::string& name, Make&& make) {
    Room& r = *p.room;
    const int32_t controller = CallController(p, ch, request, view);
    if (controller == 0) return;
    // A player may call only on views it controls. The master gets no exception for objects that
    // other players own.
    if (controller != p.actor)
        return Refuse(p, request, ErrorCode::NotAllowed,
                      "call '" + name + "' on view " + std::to_string(view) + " comes from actor " +
                          std::to_string(p.actor) + ", not from its controller " +
                          std::to_string(controller));
    auto one = r.members.end();
    if (target == CallTarget::One) {
        one = r.members.find(actor);
        if (one == r.members.end())
            return Refuse(p, request, ErrorCode::UnknownPlayer,
                          "no player " + std::to_string(actor) + " in the room");
    }
    ++stats_.relayedCalls;
    // make() moves the name and arguments out of the request, and for a plain Call the name
    // parameter refers to that same string. It must run after the last refusal that quotes the
    // name.
    const auto out = make();
    if (target == CallTarget::One)
        Send(one->second.peer, ch, out);
    else
        Broadcast(r, ch, out, target == CallTarget::Others ? p.actor : 0);
}

void Server::Handle(Peer& p, Channel ch, msg::Call&& m) {
    if (!p.room) return Refuse(p, MsgType::Call, ErrorCode::NotInRoom, "not in a room");
    RelayCall(p, ch, MsgType::Call, m.view, m.target, m.actor, m.name, [&] {
        return msg::CallReceived{p.actor, m.view, std::move(m.name), std::move(m.args)};
    });
}

// Gives a call name its id for this room. A new name is announced to everyone, while a repeated
// one is answered only to the peer that asked. Later joiners receive the list in Joined.
void Server::Handle(Peer& p, Channel, msg::DeclareCall&& m) {
    if (!p.room) return Refuse(p, MsgType::DeclareCall, ErrorCode::NotInRoom, "not in a room");
    Room& r = *p.room;
    auto known = std::find(r.callNames.begin(), r.callNames.end(), m.name);
    if (known != r.callNames.end()) {
        // Someone else asked first; the room heard it then.
        const auto id = static_cast<int32_t>(known - r.callNames.begin() + 1);
        return Send(p.id, Channel::Reliable, msg::CallNamed{id, std::move(m.name)});
    }
    if (r.callNames.size() >= wire::kMaxCallIds)
        return Refuse(p, MsgType::DeclareCall, ErrorCode::LimitReached,
                      "a room agrees ids for at most " + std::to_string(wire::kMaxCallIds) + " call names");
    // Copied here because the broadcast below takes the original. The size after the push is the
    // new id: the third name gets 3.
    r.callNames.push_back(m.name);
    Broadcast(r, Channel::Reliable,
              msg::CallNamed{static_cast<int32_t>(r.callNames.size()), std::move(m.name)});
}

void Server::Handle(Peer& p, Channel ch, msg::StreamCall&& m) {
    if (!p.room) return Refuse(p, MsgType::StreamCall, ErrorCode::NotInRoom, "not in a room");
    Room& r = *p.room;
    // Ids run from 1 to the number of names, so this check also keeps the index m.id - 1 inside
    // the vector.
    if (m.id < 1 || m.id > static_cast<int32_t>(r.callNames.size()))
        return Refuse(p, MsgType::StreamCall, ErrorCode::UnknownName,
                      "no call id " + std::to_string(m.id) + " agreed in the room");
    RelayCall(p, ch, MsgType::StreamCall, m.view, m.target, m.actor, r.callNames[m.id - 1], [&] {
        return msg::StreamReceived{p.actor, m.view, m.id, std::move(m.args)};
    });
}

void Server::Handle(Peer& p, Channel, msg::CreateObject&& m) {
    if (!p.room) return Refuse(p, MsgType::CreateObject, ErrorCode::NotInRoom, "not in a room");
    Room& r = *p.room;
    // Actor 3 may use 300001 to 399999; 300000 is refused by the remainder test. A negative view
    // divides to zero or less and so matches no actor.
    if (m.view / kViewsPerActor != p.actor || m.view % kViewsPerActor == 0)
        return Refuse(p, MsgType::CreateObject, ErrorCode::NotAllowed,
                      "view " + std::to_string(m.view) + " lies outside actor " + std::to_string(p.actor) +
                          "'s range");
    if (r.FindObject(m.view))
        return Refuse(p, MsgType::CreateObject, ErrorCode::NotAllowed,
                      "view " + std::to_string(m.view) + " is in use");
    if (m.roomObject && r.master != p.actor)
        return Refuse(p, MsgType::CreateObject, ErrorCode::NotAllowed,
                      "only the master client creates room objects");
    // An empty list in the config turns this check off, so any template name is accepted.
    // LoadScene treats its scene list the same way.
    if (!config_.templates.empty() && !config_.templates.count(m.templateName))
        return Refuse(p, MsgType::CreateObject, ErrorCode::UnknownName,
                      "no template named '" + m.templateName + "'");
    // p is in the room, so the entry exists and the brackets do not add one.
    auto& member = r.members[p.actor];
    if (static_cast<int>(r.objects.size()) >= config_.maxObjectsPerRoom ||
        (!m.roomObject && member.objects >= config_.maxObjectsPerPlayer))
        return Refuse(p, MsgType::CreateObject, ErrorCode::LimitReached, "too many networked objects");
    const int32_t owner = m.roomObject ? 0 : p.actor;
    if (!m.roomObject) ++member.objects;
    r.objects.push_back({m.view, owner, m.templateName, m.position, m.rotation});
    // The creator is left out and gets no confirmation; it hears back only when the request is
    // refused.
    Broadcast(r, Channel::Reliable,
              msg::ObjectCreated{m.view, owner, std::move(m.templateName), m.position, m.rotation}, p.actor);
}

void Server::Handle(Peer& p, Channel, msg::LoadScene&& m) {
    if (!p.room) return Refuse(p, MsgType::LoadScene, ErrorCode::NotInRoom, "not in a room");
    Room& r = *p.room;
    if (r.master != p.actor)
        return Refuse(p, MsgType::LoadScene, ErrorCode::NotAllowed,
                      "only the master client loads a scene for the room");
    if (!config_.scenes.empty() && !config_.scenes.count(m.name))
        return Refuse(p, MsgType::LoadScene, ErrorCode::UnknownName, "no scene named '" + m.name + "'");
    // Kept so that State() can tell later joiners which scene to load. Objects and properties are
    // left as they are when the scene changes.
    r.scene = m.name;
    Broadcast(r, Channel::Reliable, msg::SceneLoaded{p.actor, std::move(m.name)}, p.actor);
}

void Server::Handle(Peer& p, Channel, msg::DestroyObject&& m) {
    if (!p.room) return Refuse(p, MsgType::DestroyObject, ErrorCode::NotInRoom, "not in a room");
    Room& r = *p.room;
    auto it = std::find_if(r.objects.begin(), r.objects.end(),
                           [&](const Room::Object& o) { return o.view == m.view; });
    if (it == r.objects.end())
        return Refuse(p, MsgType::DestroyObject, ErrorCode::UnknownView,
                      "no networked object " + std::to_string(m.view) + " in the room");
    const int32_t controller = it->owner != 0 ? it->owner : r.master;
    if (controller != p.actor)
        return Refuse(p, MsgType::DestroyObject, ErrorCode::NotAllowed,
                      "object " + std::to_string(m.view) + " is removed only by " +
                          (it->owner != 0 ? "its owner" : "the master client"));
    // The check above leaves p itself as the owner here, so its entry exists. This must come
    // before the erase, which invalidates the iterator.
    if (it->owner != 0) --r.members[it->owner].objects;
    r.objects.erase(it);
    Broadcast(r, Channel::Reliable, msg::ObjectDestroyed{p.actor, m.view}, p.actor);
}

void Server::Handle(Peer& p, Channel, msg::Ping&& m) {
    // clientMs goes back unchanged, so the client can measure the round trip on its own clock.
    Send(p.id, Channel::Reliable, msg::Pong{m.clientMs, Timestamp(), online_});
}

// ------------------------------------------------------------------ output

void Server::Refuse(Peer& p, MsgType request, ErrorCode code, const std::string& reason) {
    ++stats_.refused;
    // Reasons quote names the peer chose: keep them one printable line that any client decodes.
    const std::string why = SafeText(reason, 400);
    // These outcomes happen in normal matchmaking, so the client is told but nothing is logged.
    // The others are logged through the throttle, keyed by error code.
    const bool ruleBreak = code != ErrorCode::NoMatchFound && code != ErrorCode::RoomNotFound &&
                           code != ErrorCode::RoomFull && code != ErrorCode::RoomClosed &&
                           code != ErrorCode::NameTaken && code != ErrorCode::TooManyRooms;
    if (ruleBreak)
        throttle_.Info(ToString(code), clock_.NowMs(),
                       "net: " + Who(p) + ": " + ToString(request) + " refused (" + ToString(code) +
                           "): " + why);
    Send(p.id, Channel::Reliable, msg::Failure{code, request, why});
}

std::string Server::Who(const Peer& p) const {
    std::string s = "peer " + std::to_string(p.id);
    if (p.room) s += " (actor " + std::to_string(p.actor) + " in " + p.room->name + ")";
    return s;
}

void Server::Send(PeerId peer, Channel ch, const ServerMessage& m) {
    SendEncoded(peer, ch, Encode(m));
}

void Server::SendEncoded(PeerId peer, Channel ch, const Bytes& bytes) {
    ++stats_.sent;
    // The peer may be gone already. The message is still counted in the server's totals and passed
    // on to the output.
    if (auto it = peers_.find(peer); it != peers_.end()) it->second->traffic.Sent(bytes.size());
    out_.Send(peer, ch, bytes);
}

// Encodes the message once and hands the same bytes to the output for all recipients. An except of
// 0 leaves nobody out, and the counters still go up once per recipient.
void Server::Broadcast(const Room& room, Channel ch, const ServerMessage& m, int32_t except) {
    const Bytes bytes = Encode(m);
    // Clearing keeps the vector's capacity, so frequent broadcasts need not allocate the list
    // anew.
    fanOut_.clear();
    for (const auto& [actor, mem] : room.members) {
        if (actor == except) continue;
        ++stats_.sent;
        if (mem.traffic) mem.traffic->Sent(bytes.size());
        fanOut_.push_back(mem.peer);
    }
    if (!fanOut_.empty()) out_.SendToMany(fanOut_, ch, bytes);
}

// Null for an unknown peer. The pointer goes stale once the peer is removed, so it should not be
// kept.
const Traffic* Server::PeerTraffic(PeerId peer) const {
    auto it = peers_.find(peer);
    return it == peers_.end() ? nullptr : &it->second->traffic;
}

bool Server::Summarize(const std::string& name, RoomSummary& out) const {
    auto it = rooms_.find(name);
    if (it == rooms_.end()) return false;
    const Room& r = *it->second;
    // Replaces the whole summary, so nothing from an earlier use of out remains; the loops below
    // then fill the lists. If the room does not exist, out is left untouched.
    out = {r.name, r.open, r.visible, r.maxPlayers, r.master, {}, {}, r.scene, r.props, {}};
    for (const auto& kv : r.members) {
        out.actors.push_back(kv.first);
        out.playerProps[kv.first] = kv.second.props;
    }
    for (const auto& o : r.objects)
        out.views.push_back(o.view);
    return true;
}

} // namespace tumblix
