// Scenes are registered builder functions, loaded by name or build index, single or additive, at once or
// over later frames; templates are named builders of object hierarchies.
#pragma once

#include "engine/core/AsyncOperation.h"
#include "engine/core/CallbackList.h"
#include "engine/core/GameObject.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tumblix {

enum class LoadSceneMode { Single, Additive };

class Scene {
public:
    Scene(std::string name, int buildIndex) : name_(std::move(name)), buildIndex_(buildIndex) {}
    ~Scene();

    const std::string& name() const { return name_; }
    int buildIndex() const { return buildIndex_; }
    bool isLoaded() const { return loaded_; }
    int rootCount() const { return static_cast<int>(roots_.size()); }
    std::vector<GameObject*> GetRootGameObjects() const;

    GameObject& CreateObject(std::string name);
    // Engine-internal: set by the scene manager around a load and an unload.
    void SetLoaded(bool loaded) { loaded_ = loaded; }

    // The first active component of T in this scene, hierarchy order.
    template <class T> T* FindObjectOfType(bool includeInactive = false) const {
        for (auto* root : GetRootGameObjects())
            if (auto* t = root->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }

private:
    friend class GameObject;
    friend class Transform;
    friend class SceneManager;
    friend class Lifecycle;
    void AdoptRoot(std::unique_ptr<GameObject> object);
    std::unique_ptr<GameObject> ReleaseRoot(GameObject* object);

    std::string name_;
    int buildIndex_;
    bool loaded_ = false;
    std::vector<std::unique_ptr<GameObject>> roots_;
};

class SceneManager {
public:
    using Builder = std::function<void(Scene&)>;

    // Build index -1 registers a scene loadable by name only.
    static void Register(const std::string& name, int buildIndex, Builder builder);
    static bool IsRegistered(const std::string& name);
    static std::vector<std::string> RegisteredNames(); // in registration order

    // At once: immediately outside a frame, at the end of the current frame inside one.
    // An unknown scene is an error line and nothing changes.
    static void LoadScene(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single);
    static void LoadScene(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
    // Finished at the end of a later frame, in request order, unloads before loads; null if unknown.
    static AsyncOp LoadSceneAsync(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single);
    static AsyncOp LoadSceneAsync(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
    static AsyncOp UnloadSceneAsync(const std::string& name);

    static Scene* GetActiveScene();
    // Where GameObject::Create and parentless templates put new objects: the scene being built while its
    // builder runs, else the active scene.
    static Scene* SceneForNewObjects();
    static bool SetActiveScene(Scene* scene);
    static Scene* GetSceneByName(const std::string& name);
    static int sceneCount();
    static Scene* GetSceneAt(int index);
    // The kept-across-loads scene; it counts among the loaded scenes for lookups.
    static Scene& DontDestroyOnLoadScene();
    static void DontDestroyOnLoad(GameObject& object);
    // Every loaded scene, the kept-across-loads one last.
    static std::vector<Scene*> LoadedScenes();

    static CallbackList<Scene&, LoadSceneMode>& sceneLoaded();
    static CallbackList<Scene&>& sceneUnloaded();

    // Runs the queued loads and unloads (the engine calls it at the end of every frame).
    static void ProcessPending();
    static void Reset();
};

// The first active component of T in the loaded scenes.
template <class T> T* FindObjectOfType(bool includeInactive = false) {
    for (Scene* s : SceneManager::LoadedScenes())
        if (auto* t = s->FindObjectOfType<T>(includeInactive)) return t;
    return nullptr;
}
template <class T> std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
    std::vector<T*> out;
    for (Scene* s : SceneManager::LoadedScenes())
        for (auto* root : s->GetRootGameObjects())
            for (auto* t : root->GetComponentsInChildren<T>(includeInactive))
                out.push_back(t);
    return out;
}

class Templates {
public:
    // The builder fills the new root object (its components and children).
    using Builder = std::function<void(GameObject& root)>;
    static void Register(const std::string& name, Builder builder);
    static bool Has(const std::string& name);
    static std::vector<std::string> Names(); // sorted
    // Creation callbacks of the whole hierarchy run when it is complete. Unknown name: error line, none.
    static GameObject* Instantiate(const std::string& name, const Vector3& position,
                                   const Quaternion& rotation, Transform* parent = nullptr);
    static GameObject* Instantiate(const std::string& name, Transform* parent = nullptr);
    static void Clear();
};

} // namespace tumblix
