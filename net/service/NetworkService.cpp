/*
 * Keeps one client session for the whole process and ties it to the engine. Outgoing calls are
 * checked here and passed to the current ClientConnection; Dispatch, run as an engine system after
 * late update, services that connection, which reports to State, and State turns the reports into
 * objects, scene loads and callbacks to the registered targets. A table maps view ids to live
 * views: Build leaves the id and owner of a new object in a shared slot, to be picked up through
 * TakeSpawn while the template is instantiated. While a followed scene loads, the connection stays
 * paused so that later messages find the scene in place.
 */
#include "net/service/NetworkService.h"

#include "engine/core/Engine.h"
#include "engine/core/Lifecycle.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "net/Log.h"
#include "net/enet/Enet.h"
#include "net/service/NetworkView.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>

namespace tumblix {

namespace {

class EngineMsClock final : public MsClock {
public:
    // Engine time is in seconds. Rounding instead of truncating makes 1.2346 s read as 1235 ms,
    // not 1234.
    int64_t NowMs() const override { return std::llround(Engine::clock().Now() * 1000.0); }
};

struct State final : ClientEvents {
    NetworkSettings settings;
    NetworkService::LinkFactory factory;
    const MsClock* clock = nullptr;
    EngineMsClock engineClock;
    std::string nick;
    std::unique_ptr<ClientConnection> conn;
    // Connections replaced while one of them was dispatching; freed once no dispatch is running.
    std::vector<std::unique_ptr<ClientConnection>> retired;
    // Depth of running Dispatch calls. Above zero, a replaced connection may still be on the call
    // stack and must not be freed.
    int dispatching = 0;
    std::vector<NetworkCallbacks*> targets;
    // By view id. An entry's reference may be empty, so a found entry is still tested before its
    // view is used.
    std::unordered_map<int32_t, Ref<NetworkView>> views;
    std::optional<std::pair<int32_t, int32_t>> spawn; // view id and owner of the object being built
    bool syncScene = false;
    std::string loadingScene; // dispatch waits until this scene has loaded
    // Reset leaves this set, so the registrations in Hook are made once per process.
    bool hooked = false;

    const MsClock& Clock() const { return clock ? *clock : engineClock; }

    template <class F> void Raise(F&& f) {
        // Callbacks may add or remove targets, which would invalidate iterators into the live
        // list. A target added during the loop is first called for the next event.
        const auto copy = targets;
        for (NetworkCallbacks* t : copy) {
            // A target removed by an earlier one is not called.
            if (std::find(targets.begin(), targets.end(), t) == targets.end()) continue;
            Lifecycle::GuardCall([&] { f(*t); });
        }
    }

    GameObject* Build(const std::string& name, int32_t view, int32_t owner, const Vector3& pos,
                      const Quaternion& rot) {
        // Instantiate has no parameter for the network identity, so it waits here for TakeSpawn.
        // If the slot is still full afterwards, nothing took the id.
        spawn = {view, owner};
        GameObject* go = Templates::Instantiate(name, pos, rot);
        const bool taken = !spawn;
        // Cleared even when nobody took it, or the next view to ask would get this object's id and
        // owner.
        spawn.reset();
        if (go && !taken) Debug::LogError("net: template '" + name + "' has no network view on its root");
        return go;
    }

    // Objects made from templates belong to the room just left.
    void DestroySpawned() {
        // Collected first, because erasing from the map inside the loop over it would invalidate
        // the iterator. Views that were not spawned keep their entries and objects.
        std::vector<NetworkView*> spawned;
        for (auto& [id, ref] : views)
            if (NetworkView* v = ref.get(); v && v->IsSpawned()) spawned.push_back(v);
        for (NetworkView* v : spawned) {
            views.erase(v->ViewID());
            Destroy(&v->gameObject());
        }
    }

    void OnConnectedToMaster() override {
        Raise([](NetworkCallbacks& t) { t.OnConnectedToMaster(); });
    }
    void OnJoinRandomFailed(ErrorCode c, const std::string& m) override {
        Raise([&](NetworkCallbacks& t) { t.OnJoinRandomFailed(c, m); });
    }
    void OnCreatedRoom() override {
        Raise([](NetworkCallbacks& t) { t.OnCreatedRoom(); });
    }
    void OnCreateRoomFailed(ErrorCode c, const std::string& m) override {
        Raise([&](NetworkCallbacks& t) { t.OnCreateRoomFailed(c, m); });
    }
    void OnJoinRoomFailed(ErrorCode c, const std::string& m) override {
        Raise([&](NetworkCallbacks& t) { t.OnJoinRoomFailed(c, m); });
    }
    void OnJoinedRoom() override {
        const RoomInfo* room = conn->Room();
        // Comes before the callbacks, so when a scene has to be loaded the connection is already
        // paused by the time targets hear of the join.
        if (syncScene && room && !room->scene.empty()) FollowScene(room->scene, true);
        Raise([](NetworkCallbacks& t) { t.OnJoinedRoom(); });
    }
    void OnPlayerEntered(const NetPlayer& p) override {
        Raise([&](NetworkCallbacks& t) { t.OnPlayerEnteredRoom(p); });
    }
    void OnPlayerLeft(const NetPlayer& p) override {
        Raise([&](NetworkCallbacks& t) { t.OnPlayerLeftRoom(p); });
    }
    void OnRoomPropertiesChanged(const Properties& p) override {
        Raise([&](NetworkCallbacks& t) { t.OnRoomPropertiesChanged(p); });
    }
    void OnPlayerPropertiesChanged(const NetPlayer& who, const Properties& p) override {
        Raise([&](NetworkCallbacks& t) { t.OnPlayerPropertiesChanged(who, p); });
    }
    void OnMasterSwitched(const NetPlayer& p) override {
        Raise([&](NetworkCallbacks& t) { t.OnMasterClientSwitched(p); });
    }
    void OnLeftRoom() override {
        Raise([](NetworkCallbacks& t) { t.OnLeftRoom(); });
    }
    void OnDisconnected(DisconnectCause c) override {
        // Cleanup comes before the callbacks, so targets see the room's objects already dropped
        // from the table and may connect again from OnDisconnected.
        DestroySpawned();
        // The awaited scene no longer matters. Without these two steps the connection would stay
        // paused for a room that is gone.
        loadingScene.clear();
        if (conn) conn->SetPaused(false);
        Raise([&](NetworkCallbacks& t) { t.OnDisconnected(c); });
    }
    void OnCall(const NetCall& call) override {
        auto it = views.find(call.view);
        NetworkView* v = it == views.end() ? nullptr : it->second.get();
        if (!v) {
            // Unreliable calls are not ordered against the reliable channel, so one may arrive
            // before its object is created or after it is removed. That is normal and is dropped
            // without a log entry.
            if (call.channel == Channel::Reliable)
                Debug::LogError("net: call '" + call.name + "' for view " + std::to_string(call.view) +
                                ", which does not exist here; ignored");
            return;
        }
        v->Dispatch(call);
    }
    void OnObjectCreated(const NetObjectInfo& o) override {
        // An id already in the table keeps its object. This also covers an object this client
        // built itself in Create, should its creation be reported here.
        if (views.count(o.view)) return;
        // Only what the registry holds is ever built from a peer's name.
        if (!Templates::Has(o.templateName)) {
            Debug::LogError("net: a networked object asks for template '" + o.templateName +
                            "', which is not registered; not built");
            return;
        }
        Build(o.templateName, o.view, o.owner, o.position, o.rotation);
    }
    void OnObjectRemoved(const NetObjectInfo& o) override {
        auto it = views.find(o.view);
        if (it == views.end()) return;
        // The view is read before the erase, which invalidates the iterator. The entry goes even
        // if its reference is empty.
        NetworkView* v = it->second.get();
        views.erase(it);
        if (v) Destroy(&v->gameObject());
    }
    void OnSceneLoad(const std::string& name) override {
        if (syncScene) FollowScene(name, false);
    }

    void FollowScene(const std::string& name, bool onJoin) {
        if (!SceneManager::IsRegistered(name)) {
            Debug::LogError("net: the room's scene '" + name + "' is not registered; not loaded");
            return;
        }
        // On joining, a client already in the room's scene stays there. A later load order is
        // followed even for the active scene, which restarts it.
        if (onJoin) {
            Scene* active = SceneManager::GetActiveScene();
            if (active && active->name() == name) return;
        }
        // Hold what follows (objects made in the new scene) until the scene is there.
        loadingScene = name;
        conn->SetPaused(true);
        SceneManager::LoadScene(name);
    }
};

State& S() {
    // Built on first use, so components that register early do not depend on the order of static
    // initialisation.
    static State s;
    return s;
}

void Hook() {
    State& s = S();
    if (s.hooked) return;
    s.hooked = true;
    netlog::SetSink([](netlog::Level level, const std::string& text) {
        level == netlog::Level::Info ? Debug::Log(text) : Debug::LogError(text);
    });
    Engine::AddSystem(Phase::AfterLateUpdate, 0, [] { NetworkService::Dispatch(); });
    Engine::onReset().Add([] { NetworkService::Reset(); });
    SceneManager::sceneLoaded().Add([](Scene& scene, LoadSceneMode) {
        State& st = S();
        // Loading some other scene does not end the wait; only the awaited name resumes the
        // connection.
        if (!st.loadingScene.empty() && scene.name() == st.loadingScene) {
            st.loadingScene.clear();
            if (st.conn) st.conn->SetPaused(false);
        }
    });
}

// Null until the first connect and after Reset. The service keeps ownership, and a new connect
// replaces the object, so the pointer should not be stored.
ClientConnection* Conn() {
    return S().conn.get();
}

// Guards requests that need the server. True also means Conn() is not null, which is why callers
// can use it right after && without another check.
bool Welcomed(const char* what) {
    if (Conn() && Conn()->IsConnected()) return true;
    Debug::LogError(std::string("net: ") + what + " needs a connection to the server");
    return false;
}

} // namespace

// ------------------------------------------------------------------ connection

void NetworkService::Configure(NetworkSettings settings, LinkFactory factory, const MsClock* clock) {
    // Settings and factory are read at the next ConnectUsingSettings; a running connection is not
    // rebuilt. The clock is not owned and must outlive its use here; null selects the engine
    // clock, and an empty factory selects ENet.
    Hook();
    State& s = S();
    s.settings = std::move(settings);
    s.factory = std::move(factory);
    s.clock = clock;
}

const NetworkSettings& NetworkService::Settings() {
    return S().settings;
}

// True means only that an attempt has started; the outcome arrives through the callbacks. The link
// is made before the old connection is touched, so a failure here leaves that one in place.
bool NetworkService::ConnectUsingSettings() {
    Hook();
    State& s = S();
    if (s.conn && s.conn->HasLink()) {
        Debug::LogError("net: already connected or connecting");
        return false;
    }
    std::unique_ptr<ClientLink> link;
    if (s.factory) {
        link = s.factory(s.settings);
    } else {
        auto enet = std::make_unique<EnetClientLink>(s.settings.host, s.settings.port);
        if (!enet->Error().empty()) {
            Debug::LogError("net: cannot connect to " + s.settings.host + ": " + enet->Error());
            return false;
        }
        link = std::move(enet);
    }
    if (!link) return false;
    // A callback may connect again from inside the old connection's dispatch.
    if (s.conn) {
        // Detached first, so the old connection can no longer report into the state that now
        // serves the new one.
        s.conn->SetEvents(nullptr);
        s.retired.push_back(std::move(s.conn));
        // Outside a dispatch nothing is running in the old connection and it is freed at once.
        // Inside one it waits for Dispatch to count back to zero.
        if (!s.dispatching) s.retired.clear();
    }
    s.conn = std::make_unique<ClientConnection>(ClientSettings{s.settings.appId, s.settings.version, s.nick},
                                                s.Clock());
    // Set before Connect, so events raised during that call are not lost.
    s.conn->SetEvents(&s);
    s.conn->Connect(std::move(link));
    return true;
}

void NetworkService::Disconnect() {
    if (Conn()) Conn()->Disconnect();
}

bool NetworkService::IsConnected() {
    return Conn() && Conn()->IsConnected();
}
bool NetworkService::InRoom() {
    return Conn() && Conn()->InRoom();
}
bool NetworkService::IsMasterClient() {
    return Conn() && Conn()->IsMaster();
}

const std::string& NetworkService::NickName() {
    return S().nick;
}
void NetworkService::SetNickName(std::string nick) {
    S().nick = std::move(nick);
    // A live connection holds its own copy of the nick from when it was made, so both are updated.
    if (Conn()) Conn()->Settings().nick = S().nick;
}

NetPlayer NetworkService::LocalPlayer() {
    if (Conn())
        if (const NetPlayer* p = Conn()->LocalPlayer()) return *p;
    // With no local player known to a connection, callers still get a usable record carrying the
    // chosen nick.
    NetPlayer p;
    p.nick = S().nick;
    p.isLocal = true;
    return p;
}

std::vector<NetPlayer> NetworkService::PlayerList() {
    return Conn() ? Conn()->Players() : std::vector<NetPlayer>{};
}

std::optional<NetPlayer> NetworkService::FindPlayer(int32_t actor) {
    if (Conn())
        if (const NetPlayer* p = Conn()->FindPlayer(actor)) return *p;
    return std::nullopt;
}

const RoomInfo* NetworkService::CurrentRoom() {
    return Conn() ? Conn()->Room() : nullptr;
}
int NetworkService::CountOfPlayersOnline() {
    return Conn() ? Conn()->PlayersOnline() : 0;
}
int32_t NetworkService::ServerTimestamp() {
    // Without a connection the local clock is used, reduced to 32 bits. Milliseconds in 32 bits
    // wrap after about 49.7 days.
    return Conn() ? Conn()->ServerTimestamp() : WrapTimestamp(S().Clock().NowMs());
}

Traffic NetworkService::GetTraffic() {
    return Conn() ? Conn()->GetTraffic() : Traffic{};
}
double NetworkService::BytesSentPerSecond() {
    return Conn() ? Conn()->BytesSentPerSecond() : 0.0;
}
double NetworkService::BytesReceivedPerSecond() {
    return Conn() ? Conn()->BytesReceivedPerSecond() : 0.0;
}

// ------------------------------------------------------------------ rooms

bool NetworkService::JoinRandomRoom() {
    return Welcomed("JoinRandomRoom") && Conn()->JoinRandomRoom();
}
bool NetworkService::CreateRoom(const std::string& name, const msg::RoomOptions& options) {
    return Welcomed("CreateRoom") && Conn()->CreateRoom(name, options);
}
bool NetworkService::JoinRoom(const std::string& name) {
    return Welcomed("JoinRoom") && Conn()->JoinRoom(name);
}

bool NetworkService::LeaveRoom() {
    if (!Welcomed("LeaveRoom") || !Conn()->LeaveRoom()) return false;
    // Done at once, without waiting for OnLeftRoom. If the request is refused, the objects stay.
    S().DestroySpawned();
    return true;
}

bool NetworkService::SetRoomProperties(const Properties& props) {
    return Welcomed("SetRoomProperties") && Conn()->SetRoomProperties(props);
}
bool NetworkService::SetPlayerProperties(int32_t actor, const Properties& props) {
    return Welcomed("SetPlayerProperties") && Conn()->SetPlayerProperties(actor, props);
}
bool NetworkService::SetLocalPlayerProperties(const Properties& props) {
    return Welcomed("SetPlayerProperties") && Conn()->SetPlayerProperties(Conn()->LocalActor(), props);
}
bool NetworkService::SetRoomOpen(bool open) {
    return Welcomed("SetRoomOpen") && Conn()->SetRoomOpen(open);
}
bool NetworkService::SetRoomVisible(bool visible) {
    return Welcomed("SetRoomVisible") && Conn()->SetRoomVisible(visible);
}
bool NetworkService::SetMasterClient(int32_t actor) {
    return Welcomed("SetMasterClient") && Conn()->SetMaster(actor);
}

// ------------------------------------------------------------------ objects and scenes

namespace {
GameObject* Create(const std::string& name, const Vector3& pos, const Quaternion& rot, bool room) {
    if (!Welcomed("creating a networked object")) return nullptr;
    // Checked before the server is asked, so no view id is spent on an object that cannot be built
    // here.
    if (!Templates::Has(name)) {
        Debug::LogError("net: template '" + name + "' is not registered");
        return nullptr;
    }
    const int32_t view = Conn()->CreateObject(name, pos, rot, room);
    // Zero means the connection gave no id, and nothing is built.
    if (!view) return nullptr;
    // Room objects get owner 0, others the local actor. For actor 3, Instantiate builds with owner
    // 3 and InstantiateRoomObject with owner 0.
    return S().Build(name, view, room ? 0 : Conn()->LocalActor(), pos, rot);
}
} // namespace

GameObject* NetworkService::Instantiate(const std::string& templateName, const Vector3& position,
                                        const Quaternion& rotation) {
    return Create(templateName, position, rotation, false);
}

GameObject* NetworkService::InstantiateRoomObject(const std::string& templateName, const Vector3& position,
                                                  const Quaternion& rotation) {
    return Create(templateName, position, rotation, true);
}

bool NetworkService::Destroy(GameObject* object) {
    NetworkView* view = object ? object->GetComponent<NetworkView>() : nullptr;
    if (!view || !view->IsSpawned()) {
        Debug::LogError("net: Destroy takes an object made by Instantiate or InstantiateRoomObject");
        return false;
    }
    if (!Welcomed("destroying a networked object") || !Conn()->DestroyObject(view->ViewID())) return false;
    // With the entry gone, a later removal report for this id finds nothing and returns.
    S().views.erase(view->ViewID());
    // Qualified because the plain name would find this member function and call it again.
    tumblix::Destroy(object);
    return true;
}

void NetworkService::LoadLevel(const std::string& sceneName) {
    if (!SceneManager::IsRegistered(sceneName)) {
        Debug::LogError("net: scene '" + sceneName + "' is not registered");
        return;
    }
    // Outside a room this is a plain local load. In a room the connection must accept the request
    // first, so a refused one leaves the master in its current scene.
    if (InRoom()) {
        if (!IsMasterClient()) {
            Debug::LogError("net: only the master client loads a scene for the room");
            return;
        }
        if (!Conn()->LoadScene(sceneName)) return;
    }
    SceneManager::LoadScene(sceneName);
}

void NetworkService::SetAutomaticallySyncScene(bool sync) {
    S().syncScene = sync;
}
bool NetworkService::AutomaticallySyncScene() {
    return S().syncScene;
}

// ------------------------------------------------------------------ callbacks, views, dispatch

void NetworkService::AddCallbackTarget(NetworkCallbacks* target) {
    Hook();
    auto& t = S().targets;
    // Null is ignored, and so is a second registration, which would deliver each callback twice.
    // Targets are called in the order they were added and are not owned, so they must be removed
    // before they die.
    if (target && std::find(t.begin(), t.end(), target) == t.end()) t.push_back(target);
}

void NetworkService::RemoveCallbackTarget(NetworkCallbacks* target) {
    std::erase(S().targets, target);
}

NetworkView* NetworkService::FindView(int32_t viewId) {
    auto& views = S().views;
    auto it = views.find(viewId);
    return it == views.end() ? nullptr : it->second.get();
}

NetworkService::Spawn NetworkService::TakeSpawn() {
    auto& pending = S().spawn;
    if (!pending) return {};
    Spawn out{pending->first, pending->second};
    // Emptying the slot gives the id to one view only and tells Build that it was taken.
    pending.reset();
    return out;
}

void NetworkService::Register(NetworkView& view) {
    Hook();
    auto& views = S().views;
    auto it = views.find(view.ViewID());
    // The first live view keeps a disputed id and the newcomer stays unregistered. An empty
    // reference is replaced, and registering the same view again changes nothing.
    if (it != views.end() && it->second && it->second.get() != &view) {
        Debug::LogError("net: view id " + std::to_string(view.ViewID()) + " is already taken by '" +
                        it->second->gameObject().name() + "'");
        return;
    }
    views[view.ViewID()] = Ref<NetworkView>(&view);
}

void NetworkService::Unregister(NetworkView& view) {
    auto& views = S().views;
    auto it = views.find(view.ViewID());
    // The entry may belong to another view: if B was refused id 7 because A holds it, B's
    // unregistering must leave A's entry alone.
    if (it != views.end() && (!it->second || it->second.get() == &view)) views.erase(it);
}

void NetworkService::Dispatch() {
    State& s = S();
    if (!s.conn) return;
    ++s.dispatching;
    s.conn->Service();
    // A callback may have replaced s.conn during Service. The old connection sits in retired until
    // the outermost dispatch has returned from it.
    if (--s.dispatching == 0) s.retired.clear();
}

ClientConnection* NetworkService::Connection() {
    return Conn();
}

void NetworkService::Reset() {
    State& s = S();
    if (s.conn) {
        // Events are detached before disconnecting, so targets get no OnDisconnected during a
        // reset.
        s.conn->SetEvents(nullptr);
        s.conn->Disconnect();
        s.conn.reset();
    }
    s.targets.clear();
    // Only the table is emptied; the objects themselves are not destroyed here.
    s.views.clear();
    s.spawn.reset();
    s.loadingScene.clear();
    s.syncScene = false;
    s.factory = {};
    s.clock = nullptr;
    s.settings = {};
    s.nick.clear();
}

} // namespace tumblix
