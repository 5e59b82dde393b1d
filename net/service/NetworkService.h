// The networking service as the game's components call it: one connection per process, the room, the
// players, properties, networked objects from templates, room-wide scene loads and the callbacks.
#pragma once

#include "net/Client.h"
#include "net/service/NetworkCallbacks.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tumblix {

class GameObject;
class NetworkView;

struct NetworkSettings {
    std::string host = "127.0.0.1";
    uint16_t port = 5055;
    std::string appId = "tumblix";
    std::string version = "1";
};

class NetworkService {
public:
    using LinkFactory = std::function<std::unique_ptr<ClientLink>(const NetworkSettings&)>;

    // The settings the connect call uses; the factory makes the link (default: ENet to host:port); the
    // clock is the engine's unless given (tests share the in-process hub's).
    static void Configure(NetworkSettings settings, LinkFactory factory = {}, const MsClock* clock = nullptr);
    static const NetworkSettings& Settings();

    static bool ConnectUsingSettings();
    static void Disconnect();
    static bool IsConnected(); // welcomed by the server
    static bool InRoom();
    static bool IsMasterClient();

    static const std::string& NickName();
    static void SetNickName(std::string nick); // sent when connecting
    // The local player: in a room its actor number and properties; outside one only the nick name.
    static NetPlayer LocalPlayer();
    static std::vector<NetPlayer> PlayerList(); // by actor number
    static std::optional<NetPlayer> FindPlayer(int32_t actor);
    static const RoomInfo* CurrentRoom();
    static int CountOfPlayersOnline(); // in the whole server
    static int32_t ServerTimestamp();  // milliseconds, wraps as a signed 32-bit value
    // This client's message traffic with the server (zero before the first connect) and its byte rates
    // over the last whole second.
    static Traffic GetTraffic();
    static double BytesSentPerSecond();
    static double BytesReceivedPerSecond();

    static bool JoinRandomRoom();
    static bool CreateRoom(const std::string& name, const msg::RoomOptions& options);
    static bool JoinRoom(const std::string& name);
    static bool LeaveRoom();
    static bool SetRoomProperties(const Properties& props);
    static bool SetPlayerProperties(int32_t actor, const Properties& props);
    static bool SetLocalPlayerProperties(const Properties& props);
    static bool SetRoomOpen(bool open);
    static bool SetRoomVisible(bool visible);
    static bool SetMasterClient(int32_t actor);

    // A networked object from a registered template, owned by this player / by the room (master only).
    // Every client of the room builds its copy, late joiners too. Null (with an error line) when refused.
    static GameObject* Instantiate(const std::string& templateName, const Vector3& position,
                                   const Quaternion& rotation);
    static GameObject* InstantiateRoomObject(const std::string& templateName, const Vector3& position,
                                             const Quaternion& rotation);

    // Removes a networked object and its copy on every client of the room, late joiners included: this
    // player's own objects, or room objects on the master client. False (with an error line) otherwise.
    static bool Destroy(GameObject* object);

    // The master loads a registered scene and every client of the room with scene sync on follows.
    static void LoadLevel(const std::string& sceneName);
    static void SetAutomaticallySyncScene(bool sync);
    static bool AutomaticallySyncScene();

    static void AddCallbackTarget(NetworkCallbacks* target);
    static void RemoveCallbackTarget(NetworkCallbacks* target);

    static NetworkView* FindView(int32_t viewId);
    // Handles what arrived; the engine runs it every frame after the late updates.
    static void Dispatch();
    static ClientConnection* Connection(); // null before the first connect

    // Drops the connection, the callbacks and the views (engine reset, tests).
    static void Reset();

private:
    friend class NetworkView;
    struct Spawn {
        int32_t view = 0, owner = 0;
    };
    static Spawn TakeSpawn();
    static void Register(NetworkView& view);
    static void Unregister(NetworkView& view);
};

} // namespace tumblix
