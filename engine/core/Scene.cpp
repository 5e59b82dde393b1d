/*
 * Keeps the loaded scenes and their root objects, carries out load and unload requests, and builds
 * object hierarchies from named builder functions. The shared state sits in one function-local
 * static that both the public calls and the helpers read. A load either runs at once or is queued,
 * and ProcessPending later looks the scene up by name again and hands it to LoadNow or UnloadNow.
 * Builders run with Lifecycle suspended, and the finished roots are activated afterwards. The kept
 * scene lives apart from the loaded list, which is why a single-mode load leaves it alone.
 */
#include "engine/core/Scene.h"

#include "engine/core/Engine.h"
#include "engine/core/Lifecycle.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <deque>
#include <map>

namespace tumblix {
namespace {

struct Registered {
    std::string name;
    int buildIndex;
    SceneManager::Builder builder;
};

// Holds the scene by name, not by pointer, because the scene or its registration may change before
// the request runs.
struct Request {
    enum Kind { Load, Unload } kind;
    std::string name;
    LoadSceneMode mode;
    AsyncOp op;              // null for loads at once
    std::int64_t readyFrame; // async requests finish at the end of a later frame
};

// active is either null or a scene in loaded, never keep. Code that removes a scene from loaded
// must move or clear active as well.
struct State {
    std::vector<Registered> registry;
    std::vector<std::unique_ptr<Scene>> loaded; // load order
    std::unique_ptr<Scene> keep;                // kept across loads
    Scene* active = nullptr;
    Scene* building = nullptr; // the scene whose builder is running
    std::deque<Request> pending;
    CallbackList<Scene&, LoadSceneMode> loadedEvent;
    CallbackList<Scene&> unloadedEvent;
};

// Built on first use, so it is ready even when a static initialiser in another source file
// registers a scene.
State& S() {
    static State s;
    return s;
}

const Registered* FindRegistered(const std::string& name) {
    for (auto& r : S().registry)
        if (r.name == name) return &r;
    return nullptr;
}

// Several name-only scenes can share index -1, so a negative index never matches. If two scenes
// were registered with the same index, the one earlier in the registry wins.
const Registered* FindRegistered(int index) {
    for (auto& r : S().registry)
        if (r.buildIndex == index && index >= 0) return &r;
    return nullptr;
}

// The objects are destroyed while the scene is still listed, so their callbacks can still look it
// up. The scene is searched for only afterwards, since those callbacks may have changed the list.
void UnloadNow(Scene& scene) {
    auto& loaded = S().loaded;
    for (auto* root : scene.GetRootGameObjects())
        Lifecycle::DestroyNow(*root);
    auto it = std::find_if(loaded.begin(), loaded.end(), [&](auto& p) { return p.get() == &scene; });
    if (it == loaded.end()) return;
    // Taking ownership keeps the scene alive until the unloaded handlers have received it; it is
    // freed on return.
    std::unique_ptr<Scene> owned = std::move(*it);
    loaded.erase(it);
    owned->SetLoaded(false);
    // If the active scene goes, the oldest remaining one takes over: with A, B and C loaded and A
    // active, unloading A makes B active.
    if (S().active == owned.get()) S().active = loaded.empty() ? nullptr : loaded.front().get();
    S().unloadedEvent.InvokeGuarded(*owned);
}

} // namespace

// ---- Scene ----

Scene::~Scene() {
    // Free the objects children first; callbacks have run already (unloads go through DestroyNow).
    while (!roots_.empty())
        roots_.pop_back();
}

// Returns a separate list, so callers can destroy or move roots while looping over it. Objects
// already queued for destruction are left out.
std::vector<GameObject*> Scene::GetRootGameObjects() const {
    std::vector<GameObject*> out;
    out.reserve(roots_.size());
    for (auto& r : roots_)
        if (!r->destroyQueued()) out.push_back(r.get());
    return out;
}

// The object is held by pointer, so the returned reference stays valid when the root list grows.
GameObject& Scene::CreateObject(std::string name) {
    auto obj = std::make_unique<GameObject>(std::move(name), this);
    GameObject& ref = *obj;
    roots_.push_back(std::move(obj));
    return ref;
}

void Scene::AdoptRoot(std::unique_ptr<GameObject> object) {
    object->SetSceneRecursive(this);
    roots_.push_back(std::move(object));
}

// Hands ownership to the caller without destroying the object, or returns null if it is not a root
// of this scene.
std::unique_ptr<GameObject> Scene::ReleaseRoot(GameObject* object) {
    auto it = std::find_if(roots_.begin(), roots_.end(), [&](auto& p) { return p.get() == object; });
    if (it == roots_.end()) return nullptr;
    auto owned = std::move(*it);
    roots_.erase(it);
    return owned;
}

// ---- SceneManager ----

void SceneManager::Register(const std::string& name, int buildIndex, Builder builder) {
    auto& reg = S().registry;
    // Registering a name again replaces the old entry and moves it to the end of the order.
    std::erase_if(reg, [&](const Registered& r) { return r.name == name; });
    reg.push_back({name, buildIndex, std::move(builder)});
}

bool SceneManager::IsRegistered(const std::string& name) {
    return FindRegistered(name) != nullptr;
}

std::vector<std::string> SceneManager::RegisteredNames() {
    std::vector<std::string> names;
    for (const Registered& r : S().registry)
        names.push_back(r.name);
    return names;
}

namespace {

Scene* LoadNow(const Registered& reg, LoadSceneMode mode) {
    auto& s = S();
    if (mode == LoadSceneMode::Single) {
        // Tests the list again after each unload, so a scene that appears through a destruction
        // callback is unloaded too.
        while (!s.loaded.empty())
            UnloadNow(*s.loaded.back());
    }
    s.loaded.push_back(std::make_unique<Scene>(reg.name, reg.buildIndex));
    Scene* scene = s.loaded.back().get();
    if (mode == LoadSceneMode::Single || !s.active) s.active = scene;
    // Build with creation callbacks held back, so that all of them run before any first-frame callback.
    Scene* outer = s.building;
    // Objects created by the builder land here even if another scene is active, as in an additive
    // load. The previous value is put back afterwards, so a load nested in another builder returns
    // to the outer scene.
    s.building = scene;
    Lifecycle::Suspend();
    try {
        reg.builder(*scene);
    } catch (const std::exception& e) {
        // The scene stays loaded with whatever was built before the exception, and Resume below
        // still runs to balance Suspend.
        Debug::LogException(e);
    }
    Lifecycle::Resume();
    s.building = outer;
    scene->SetLoaded(true);
    for (auto* root : scene->GetRootGameObjects())
        if (root->activeSelf()) Lifecycle::Activate(*root);
    s.loadedEvent.InvokeGuarded(*scene, mode);
    return scene;
}

bool Enqueue(Request::Kind kind, const std::string& name, LoadSceneMode mode, AsyncOp op) {
    auto& s = S();
    // A request without an operation is due in the current frame, one with an operation in the
    // next: queued in frame 10, they are due in frames 10 and 11.
    std::int64_t ready = op ? Time::frameCount() + 1 : Time::frameCount();
    s.pending.push_back({kind, name, mode, std::move(op), ready});
    return true;
}

} // namespace

void SceneManager::LoadScene(const std::string& name, LoadSceneMode mode) {
    const Registered* reg = FindRegistered(name);
    if (!reg) {
        Debug::LogError("Scene '" + name + "' couldn't be loaded because it is not registered");
        return;
    }
    if (!Engine::inFrame()) {
        LoadNow(*reg, mode);
        return;
    }
    // The load waits for the end of the frame, as a single-mode load destroys objects whose code
    // may be running now.
    Enqueue(Request::Load, name, mode, nullptr);
}

void SceneManager::LoadScene(int buildIndex, LoadSceneMode mode) {
    const Registered* reg = FindRegistered(buildIndex);
    if (!reg) {
        Debug::LogError("Scene with build index " + std::to_string(buildIndex) +
                        " couldn't be loaded because it is not registered");
        return;
    }
    LoadScene(reg->name, mode);
}

AsyncOp SceneManager::LoadSceneAsync(const std::string& name, LoadSceneMode mode) {
    if (!FindRegistered(name)) {
        Debug::LogError("Scene '" + name + "' couldn't be loaded because it is not registered");
        return nullptr;
    }
    auto op = std::make_shared<AsyncOperation>();
    Enqueue(Request::Load, name, mode, op);
    return op;
}

AsyncOp SceneManager::LoadSceneAsync(int buildIndex, LoadSceneMode mode) {
    const Registered* reg = FindRegistered(buildIndex);
    if (!reg) {
        Debug::LogError("Scene with build index " + std::to_string(buildIndex) +
                        " couldn't be loaded because it is not registered");
        return nullptr;
    }
    return LoadSceneAsync(reg->name, mode);
}

AsyncOp SceneManager::UnloadSceneAsync(const std::string& name) {
    bool known = GetSceneByName(name) != nullptr;
    // A scene whose load is still queued also counts as known, so it can be unloaded before it has
    // appeared.
    for (auto& r : S().pending)
        known = known || (r.kind == Request::Load && r.name == name);
    if (!known) {
        Debug::LogError("Scene '" + name + "' cannot be unloaded because it is not loaded");
        return nullptr;
    }
    auto op = std::make_shared<AsyncOperation>();
    Enqueue(Request::Unload, name, LoadSceneMode::Additive, op);
    return op;
}

void SceneManager::ProcessPending() {
    auto& s = S();
    if (s.pending.empty()) return;
    const std::int64_t frame = Time::frameCount();
    // The due requests, in request order: unloads first, then loads.
    std::vector<Request> due;
    // Due requests leave the queue before any of them runs. Whatever their callbacks enqueue goes
    // into pending and waits for another pass.
    for (auto it = s.pending.begin(); it != s.pending.end();) {
        if (it->readyFrame <= frame) {
            due.push_back(std::move(*it));
            it = s.pending.erase(it);
        } else {
            ++it;
        }
    }
    // Stable, so order within each group holds: load A, unload B, load C runs as unload B, load A,
    // load C.
    std::stable_partition(due.begin(), due.end(), [](const Request& r) { return r.kind == Request::Unload; });
    // Each request runs on its own: whatever one of them throws, the others due in this pass still run.
    for (auto& r : due) {
        Guarded([&] {
            if (r.kind == Request::Unload) {
                if (Scene* scene = GetSceneByName(r.name)) UnloadNow(*scene);
            } else if (const Registered* reg = FindRegistered(r.name)) {
                LoadNow(*reg, r.mode);
            }
        });
        // Completed even if the name no longer resolves or the guarded work threw, so that waiting
        // code goes on.
        if (r.op) r.op->Complete();
    }
}

Scene* SceneManager::SceneForNewObjects() {
    return S().building ? S().building : GetActiveScene();
}

Scene* SceneManager::GetActiveScene() {
    auto& s = S();
    if (!s.active) {
        // Objects made before any scene load (tools, tests) go to an untitled scene.
        s.loaded.push_back(std::make_unique<Scene>("Untitled", -1));
        s.active = s.loaded.back().get();
        s.active->SetLoaded(true);
    }
    return s.active;
}

// Compares addresses only, so null or a pointer to an unloaded scene just gives false. The kept
// scene is refused as well, since it is not in loaded.
bool SceneManager::SetActiveScene(Scene* scene) {
    for (auto& p : S().loaded)
        if (p.get() == scene) {
            S().active = scene;
            return true;
        }
    return false;
}

Scene* SceneManager::GetSceneByName(const std::string& name) {
    for (auto& p : S().loaded)
        if (p->name() == name) return p.get();
    return nullptr;
}

int SceneManager::sceneCount() {
    return static_cast<int>(S().loaded.size());
}

Scene* SceneManager::GetSceneAt(int index) {
    auto& l = S().loaded;
    if (index < 0 || index >= static_cast<int>(l.size())) return nullptr;
    return l[static_cast<std::size_t>(index)].get();
}

Scene& SceneManager::DontDestroyOnLoadScene() {
    auto& keep = S().keep;
    if (!keep) {
        keep = std::make_unique<Scene>("DontDestroyOnLoad", -1);
        keep->SetLoaded(true);
    }
    return *keep;
}

// Moves the whole hierarchy: passing a child moves its topmost ancestor. Only ownership changes
// hands, so existing pointers to the objects stay valid.
void SceneManager::DontDestroyOnLoad(GameObject& object) {
    Transform* root = object.transform().root();
    GameObject& top = root->gameObject();
    Scene& keep = DontDestroyOnLoadScene();
    if (top.scene() == &keep) return;
    if (Scene* from = top.scene()) keep.AdoptRoot(from->ReleaseRoot(&top));
}

std::vector<Scene*> SceneManager::LoadedScenes() {
    std::vector<Scene*> out;
    for (auto& p : S().loaded)
        out.push_back(p.get());
    if (S().keep) out.push_back(S().keep.get());
    return out;
}

CallbackList<Scene&, LoadSceneMode>& SceneManager::sceneLoaded() {
    return S().loadedEvent;
}
CallbackList<Scene&>& SceneManager::sceneUnloaded() {
    return S().unloadedEvent;
}

// Registered scenes and event subscriptions survive this; only queued requests and the scenes
// themselves go. No unloaded event is raised here.
void SceneManager::Reset() {
    auto& s = S();
    s.pending.clear();
    // Callbacks of the kept objects may make new objects once the active scene is gone: go on until empty.
    while (!s.loaded.empty() || s.keep) {
        while (!s.loaded.empty()) {
            Scene& scene = *s.loaded.back();
            for (auto* root : scene.GetRootGameObjects())
                Lifecycle::DestroyNow(*root);
            // Cleared before the scene is freed, so a later GetActiveScene makes a new untitled
            // scene instead of returning a dangling pointer.
            if (s.active == &scene) s.active = nullptr;
            s.loaded.pop_back();
        }
        if (s.keep) {
            for (auto* root : s.keep->GetRootGameObjects())
                Lifecycle::DestroyNow(*root);
            s.keep.reset();
        }
    }
    s.active = nullptr;
}

// ---- Templates ----

namespace {
std::map<std::string, Templates::Builder>& TemplateRegistry() {
    static std::map<std::string, Templates::Builder> r;
    return r;
}
} // namespace

void Templates::Register(const std::string& name, Builder builder) {
    TemplateRegistry()[name] = std::move(builder);
}
bool Templates::Has(const std::string& name) {
    return TemplateRegistry().count(name) > 0;
}
std::vector<std::string> Templates::Names() {
    std::vector<std::string> names;
    for (const auto& [name, builder] : TemplateRegistry())
        names.push_back(name);
    return names;
}
void Templates::Clear() {
    TemplateRegistry().clear();
}

GameObject* Templates::Instantiate(const std::string& name, const Vector3& position,
                                   const Quaternion& rotation, Transform* parent) {
    auto it = TemplateRegistry().find(name);
    if (it == TemplateRegistry().end()) {
        Debug::LogError("Template '" + name + "' is not registered");
        return nullptr;
    }
    // A child must share its parent's scene, so the parent decides here; the active or building
    // scene matters only without one.
    Scene* scene = parent ? parent->gameObject().scene() : SceneManager::SceneForNewObjects();
    GameObject& root = scene->CreateObject(name);
    Lifecycle::Suspend();
    try {
        it->second(root);
    } catch (const std::exception& e) {
        Debug::LogException(e);
    }
    Lifecycle::Resume();
    if (parent) root.transform().SetParent(parent, false);
    // Set after parenting, so that attaching to the parent cannot alter the requested placement.
    root.transform().SetPositionAndRotation(position, rotation);
    // Inside a scene builder the scene's own pass wakes it, with the scene's other objects.
    if (!Lifecycle::suspended() && root.activeInHierarchy()) Lifecycle::Activate(root);
    return &root;
}

GameObject* Templates::Instantiate(const std::string& name, Transform* parent) {
    return Instantiate(name, parent ? parent->position() : Vector3(0),
                       parent ? parent->rotation() : kIdentity, parent);
}

} // namespace tumblix
