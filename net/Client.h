// One client's connection to the room server: its copy of the room, requests, events and the estimated
// server clock. Needs no engine, so one process can run several (tests, scripted peers).
#pragma once

#include "net/Clock.h"
#include "net/Link.h"
#include "net/Protocol.h"

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace tumblix {

struct ClientSettings {
    std::string appId = "tumblix";
    std::string version = "1";
    std::string nick;
    int64_t pingIntervalMs = 1000; // round trips for the clock estimate and the players-online count
};

struct NetPlayer {
    int32_t actor = 0;
    std::string nick;
    Properties props;
    bool isLocal = false;
    bool isMaster = false;
};

struct RoomInfo {
    std::string name;
    bool open = true, visible = true;
    int maxPlayers = 0;
    int playerCount = 0;
    int32_t master = 0;
    std::string scene; // the last scene the master loaded for the room
    Properties props;
};

struct NetObjectInfo {
    int32_t view = 0;
    int32_t owner = 0; // 0: a room object
    std::string templateName;
    Vector3 position{0.0f};
    Quaternion rotation{1, 0, 0, 0};
    bool mine = false; // created by this client
};

struct NetCall {
    int32_t sender = 0; // stamped by the server
    int32_t view = 0;
    std::string name;
    std::vector<PropertyValue> args;
    Channel channel = Channel::Reliable;
};

enum class DisconnectCause { ClientRequest, ServerClosed, VersionMismatch, ConnectFailed, ServerFull };
const char* ToString(DisconnectCause cause);

// Everything a connection reports. Default: ignore.
class ClientEvents {
public:
    virtual ~ClientEvents() = default;
    virtual void OnConnectedToMaster() {}
    virtual void OnJoinRandomFailed(ErrorCode, const std::string&) {}
    virtual void OnCreatedRoom() {}
    virtual void OnCreateRoomFailed(ErrorCode, const std::string&) {}
    virtual void OnJoinRoomFailed(ErrorCode, const std::string&) {}
    virtual void OnJoinedRoom() {}
    virtual void OnPlayerEntered(const NetPlayer&) {}
    virtual void OnPlayerLeft(const NetPlayer&) {}
    virtual void OnRoomPropertiesChanged(const Properties&) {}
    virtual void OnPlayerPropertiesChanged(const NetPlayer&, const Properties&) {}
    virtual void OnMasterSwitched(const NetPlayer&) {}
    virtual void OnLeftRoom() {}
    virtual void OnDisconnected(DisconnectCause) {}
    virtual void OnRefused(ErrorCode, MsgType, const std::string&) {
    } // any other request the server turned down
    virtual void OnCall(const NetCall&) {}
    virtual void OnObjectCreated(const NetObjectInfo&) {
    } // another client's object, or a cached one on joining
    virtual void OnObjectRemoved(const NetObjectInfo&) {} // its owner left, or its controller destroyed it
    virtual void OnSceneLoad(const std::string&) {}       // the master loaded a scene for the room
};

class ClientConnection {
public:
    ClientConnection(ClientSettings settings, const MsClock& clock);
    ~ClientConnection();
    ClientConnection(const ClientConnection&) = delete;
    ClientConnection& operator=(const ClientConnection&) = delete;

    void SetEvents(ClientEvents* events) { events_ = events; }
    ClientSettings& Settings() { return settings_; }

    // Takes the link and says hello once it is up.
    void Connect(std::unique_ptr<ClientLink> link);
    void Disconnect();
    // Pumps the link and raises the events of everything that arrived.
    void Service();
    // While paused, Service keeps the link alive but leaves arrived messages waiting, in order
    // (the engine pauses while a room-wide scene loads, so nothing lands in the scene being replaced).
    void SetPaused(bool paused) { paused_ = paused; }
    bool Paused() const { return paused_; }

    bool IsConnected() const { return welcomed_; }
    bool HasLink() const { return link_ != nullptr; } // connected or on the way
    bool InRoom() const { return room_.has_value() && !leaving_; }
    bool IsMaster() const { return InRoom() && room_->master == actor_; }
    int32_t LocalActor() const { return InRoom() ? actor_ : 0; }
    const NetPlayer* LocalPlayer() const { return FindPlayer(LocalActor()); }
    const NetPlayer* FindPlayer(int32_t actor) const;
    std::vector<NetPlayer> Players() const; // by actor number
    const RoomInfo* Room() const { return InRoom() ? &*room_ : nullptr; }
    int PlayersOnline() const { return online_; }
    int32_t ServerTimestamp() const;
    int64_t RoundTripMs() const { return rtt_; }
    // Message bytes and counts of the current connection, and the byte rates over the last whole second.
    const Traffic& GetTraffic() const { return traffic_; }
    double BytesSentPerSecond() const { return sentPerSecond_; }
    double BytesReceivedPerSecond() const { return receivedPerSecond_; }
    const std::map<int32_t, NetObjectInfo>& Objects() const { return objects_; }
    // Who may call on a view: its owner; the master for room objects and views placed in scenes. 0: none.
    int32_t ControllerOf(int32_t view) const;

    // Requests. Each returns false, with a logged reason, when it cannot be sent.
    bool JoinRandomRoom();
    bool CreateRoom(const std::string& name, const msg::RoomOptions& options);
    bool JoinRoom(const std::string& name);
    bool LeaveRoom();
    bool SetRoomProperties(const Properties& props);
    bool SetPlayerProperties(int32_t actor, const Properties& props);
    bool SetRoomOpen(bool open);
    bool SetRoomVisible(bool visible);
    bool SetMaster(int32_t actor);
    // On the unreliable channel a call goes by the id its room agreed for the name once there is one, its
    // floats to wire::kStreamFloatStep; until then by name, while the id is asked for.
    bool Call(int32_t view, const std::string& name, CallTarget target, int32_t actor,
              const std::vector<PropertyValue>& args, Channel channel = Channel::Reliable);
    // The new object's view id (0 when refused). Its local copy is the caller's to make.
    int32_t CreateObject(const std::string& templateName, const Vector3& position, const Quaternion& rotation,
                         bool roomObject);
    bool LoadScene(const std::string& name);
    // Removes a networked object for the whole room, late joiners included: this player's own objects, or
    // room objects when this client is the master. The local copy is the caller's to remove.
    bool DestroyObject(int32_t view);

    // Sends without any check: for tools and tests that play a misbehaving client.
    void SendRaw(const ClientMessage& m, Channel channel = Channel::Reliable);
    void SendBytes(std::span<const uint8_t> bytes, Channel channel = Channel::Reliable);

private:
    void Handle(const Packet& p);
    void Handle(msg::Welcome&& m, Channel);
    void Handle(msg::Failure&& m, Channel);
    void Handle(msg::Joined&& m, Channel);
    void Handle(msg::PlayerEntered&& m, Channel);
    void Handle(msg::PlayerLeft&& m, Channel);
    void Handle(msg::RoomPropsChanged&& m, Channel);
    void Handle(msg::PlayerPropsChanged&& m, Channel);
    void Handle(msg::RoomFlagsChanged&& m, Channel);
    void Handle(msg::MasterSwitched&& m, Channel);
    void Handle(msg::CallReceived&& m, Channel);
    void Handle(msg::ObjectCreated&& m, Channel);
    void Handle(msg::SceneLoaded&& m, Channel);
    void Handle(msg::LeftRoom&& m, Channel);
    void Handle(msg::Pong&& m, Channel);
    void Handle(msg::ObjectDestroyed&& m, Channel);
    void Handle(msg::CallNamed&& m, Channel);
    void Handle(msg::StreamReceived&& m, Channel);

    bool Send(const ClientMessage& m, Channel channel = Channel::Reliable);
    bool Ready(const char* what) const;
    bool RoomReady(const char* what) const;
    void Ping();
    void ClockSample(int32_t serverTime, int64_t rtt, int64_t now);
    void Drop(DisconnectCause cause);
    void MeasureRates(int64_t now);
    void ClearRoom();
    NetPlayer Player(int32_t actor) const;

    ClientSettings settings_;
    const MsClock& clock_;
    ClientEvents* events_ = nullptr;
    std::unique_ptr<ClientLink> link_;
    std::unique_ptr<ClientLink> closing_; // a link being shut down gracefully
    bool helloSent_ = false, welcomed_ = false;
    int64_t helloSentAt_ = 0;
    bool versionRefused_ = false, serverFull_ = false;
    bool paused_ = false;
    int online_ = 0;

    std::optional<RoomInfo> room_;
    bool leaving_ = false; // room events still in flight from the room being left are ignored
    int32_t actor_ = 0;
    std::map<int32_t, NetPlayer> players_;
    std::map<int32_t, NetObjectInfo> objects_;
    int32_t nextView_ = 1;
    std::vector<std::string> callNames_;                  // the room's streamed call names by id - 1
    std::map<std::string, int32_t, std::less<>> callIds_; // and back
    std::set<std::string, std::less<>> callsAsked_;       // names whose id this client asked for
    std::vector<std::span<const uint8_t>> parts_;         // of the packet being handled

    struct ClockSampleRec {
        int64_t offset, rtt;
    };
    std::deque<ClockSampleRec> samples_;
    int64_t offset_ = 0; // server timestamp = wrap(local ms + offset)
    int64_t rtt_ = 0;
    int64_t nextPingAt_ = 0;

    Traffic traffic_;
    Traffic rateBase_;
    int64_t rateAt_ = 0;
    double sentPerSecond_ = 0, receivedPerSecond_ = 0;
};

} // namespace tumblix
