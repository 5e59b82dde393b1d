/*
 * Runs objects, scenes and templates through whole engine frames and checks which callbacks
 * happen, in what order and in which scene. Recorder components write a line per callback into the
 * shared Trace; hooks inside them, scene builders and template builders create the situations, and
 * Engine::Step or the Frame helper moves them on. Scenes, templates and the trace are shared
 * state, so a test registers a scene or template before using it and clears the trace when earlier
 * lines would get in the way. Work that is put off, such as Destroy, asynchronous loads or a load
 * requested inside a frame, shows its effect only after stepping.
 */
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "tests/support/EngineTest.h"

#include <functional>

using namespace tumblix;
using tumblix::testing::Trace;

namespace {

// Records every callback as "<object>:<Callback>", with optional hooks to act inside a callback.
class Recorder : public Component {
public:
    // An unset hook is skipped. A hook runs after its own callback has been logged, so whatever it
    // causes appears below that line in the trace.
    std::function<void(Recorder&)> onAwake, onStart, onUpdate;
    void Awake() override {
        Log("Awake");
        if (onAwake) onAwake(*this);
    }
    void OnEnable() override { Log("OnEnable"); }
    void Start() override {
        Log("Start");
        if (onStart) onStart(*this);
    }
    void FixedUpdate() override { Log("FixedUpdate"); }
    void Update() override {
        Log("Update");
        if (onUpdate) onUpdate(*this);
    }
    void LateUpdate() override { Log("LateUpdate"); }
    void OnDisable() override { Log("OnDisable"); }
    void OnDestroy() override { Log("OnDestroy"); }

private:
    // Objects are told apart by name alone, so those in one test need different names for the
    // trace to be readable.
    void Log(const char* what) { Trace::Add(gameObject().name() + ":" + what); }
};

// Keeps the first instance across scene loads; a later copy destroys its own object.
class Keeper : public Component {
public:
    // Shared by all keepers and not tied to a scene. The Ref reads as empty once its object is
    // destroyed, so a dead keeper does not block a new one.
    static inline Ref<Keeper> instance;
    void Awake() override {
        if (instance && instance.get() != this) {
            Trace::Add(gameObject().name() + ":duplicate");
            Destroy(&gameObject());
            // A duplicate must stop here: going on would make it the instance and move it among
            // the kept objects.
            return;
        }
        instance = this;
        // The parent belongs to the loaded scene and takes its children along when it is
        // destroyed, so the keeper leaves it before being kept.
        transform().SetParent(nullptr);
        SceneManager::DontDestroyOnLoad(gameObject());
    }
    void OnDestroy() override { Trace::Add(gameObject().name() + ":OnDestroy"); }
};

class LifecycleTest : public tumblix::testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The static outlives a test, and a keeper left in it would make the first one of the next
        // test look like a duplicate.
        Keeper::instance.reset();
    }
    // One frame of 0.02 s: exactly one physics step per frame keeps the traces readable.
    void Frame() { Engine::Step(0.02); }
    // Copies the trace minus the callbacks named in drop; an empty list keeps everything. The
    // colon in the comparison matters: "A:FixedUpdate" ends with "Update" but not with ":Update",
    // so dropping Update leaves the physics lines in.
    std::vector<std::string> TraceWithout(const std::vector<std::string>& drop) {
        std::vector<std::string> out;
        for (auto& l : Trace::Lines()) {
            bool skip = false;
            for (auto& d : drop)
                skip = skip || l.ends_with(":" + d);
            if (!skip) out.push_back(l);
        }
        return out;
    }
};

// A row of the table below. Frames that act steps itself are recorded too and are not counted in
// frames.
struct Scenario {
    const char* name;
    std::function<void()> act;         // builds the situation
    int frames;                        // frames of 0.02 s after it
    std::vector<std::string> expected; // trace, without FixedUpdate/LateUpdate lines
};

TEST_F(LifecycleTest, OrderOfCallbacksAcrossScenarios) {
    const std::vector<Scenario> scenarios = {
        {"object created inside another's first frame starts before its first update",
         [] {
             auto& a = GameObject::Create("A").AddComponent<Recorder>();
             // B is made during A's Start, so its Awake and OnEnable run at once. Its Start still
             // comes before A:Update, because newly added components are started before the
             // updates begin.
             a.onStart = [](Recorder&) { GameObject::Create("B").AddComponent<Recorder>(); };
         },
         1,
         {"A:Awake", "A:OnEnable", "A:Start", "B:Awake", "B:OnEnable", "B:Start", "A:Update", "B:Update"}},
        {"a hidden parent holds back its children's creation until it is shown",
         [] {
             auto& parent = GameObject::Create("P");
             // Hidden before the child gets its component, otherwise Awake and OnEnable would run
             // right inside AddComponent. The frame stepped while hidden leaves no line, so
             // "shown" comes first.
             parent.SetActive(false);
             parent.CreateChild("C").AddComponent<Recorder>();
             Engine::Step(0.02);
             Trace::Add("shown");
             parent.SetActive(true);
         },
         1,
         {"shown", "C:Awake", "C:OnEnable", "C:Start", "C:Update"}},
        {"hiding a parent disables the child, showing it again enables it without a second creation",
         [] {
             auto& parent = GameObject::Create("P");
             parent.CreateChild("C").AddComponent<Recorder>();
             Engine::Step(0.02);
             // The frame stepped while the parent is hidden adds no update. Showing it again
             // brings OnEnable only: Awake and Start happen once per component.
             parent.SetActive(false);
             Engine::Step(0.02);
             parent.SetActive(true);
         },
         1,
         {"C:Awake", "C:OnEnable", "C:Start", "C:Update", "C:OnDisable", "C:OnEnable", "C:Update"}},
        {"destroy while the scene is walked: the victim finishes the frame, then is disabled and destroyed",
         [] {
             auto& victim = GameObject::Create("V");
             victim.AddComponent<Recorder>();
             victim.CreateChild("VC").AddComponent<Recorder>();
             auto& killer = GameObject::Create("K").AddComponent<Recorder>();
             Ref<GameObject> v(victim);
             // The hook runs again in the second frame, when the victim is gone. A Ref then tests
             // false, where a raw pointer would dangle.
             killer.onUpdate = [v](Recorder&) {
                 if (v) Destroy(v.get());
             };
         },
         2,
         {"V:Awake", "V:OnEnable", "VC:Awake", "VC:OnEnable", "K:Awake", "K:OnEnable", "V:Start", "VC:Start",
          "K:Start", "V:Update", "VC:Update", "K:Update", "V:OnDisable", "VC:OnDisable", "V:OnDestroy",
          "VC:OnDestroy", "K:Update"}},
        {"a disabled component is created but neither enabled nor started",
         [] {
             auto& g = GameObject::Create("D");
             auto& r = g.AddComponent<Recorder>();
             // The object is active, so AddComponent has already run Awake and OnEnable, and this
             // adds an OnDisable. Start waits for the first frame in which the component is
             // enabled, hence its place after "enabled".
             r.SetEnabled(false);
             Engine::Step(0.02);
             Trace::Add("enabled");
             r.SetEnabled(true);
         },
         1,
         {"D:Awake", "D:OnEnable", "D:OnDisable", "enabled", "D:OnEnable", "D:Start", "D:Update"}},
    };
    for (const auto& s : scenarios) {
        SCOPED_TRACE(s.name);
        // Reset goes before Clear, because destroying the objects of the previous scenario writes
        // OnDisable and OnDestroy lines of its own.
        Engine::Reset();
        Trace::Clear();
        s.act();
        for (int i = 0; i < s.frames; ++i)
            Frame();
        EXPECT_EQ(TraceWithout({"FixedUpdate", "LateUpdate"}), s.expected);
    }
}

TEST_F(LifecycleTest, PhysicsStepsRunBeforeUpdateAndAfterUpdatesFollow) {
    GameObject::Create("A").AddComponent<Recorder>();
    Engine::Step(0.02);
    // Start comes even before the first physics step, so FixedUpdate can rely on what Start has
    // set up.
    EXPECT_EQ(Trace::Lines(), (std::vector<std::string>{"A:Awake", "A:OnEnable", "A:Start", "A:FixedUpdate",
                                                        "A:Update", "A:LateUpdate"}));
    Trace::Clear();
    Engine::Step(0.05); // two steps due (0.04), 0.01 carried over
    EXPECT_EQ(Trace::Lines(),
              (std::vector<std::string>{"A:FixedUpdate", "A:FixedUpdate", "A:Update", "A:LateUpdate"}));
}

TEST_F(LifecycleTest, SceneLoadRunsEveryCreationBeforeAnyFirstFrame) {
    SceneManager::Register("Menu", 1, [](Scene& s) {
        s.CreateObject("A").AddComponent<Recorder>();
        // The hook is set only after AddComponent has returned and is still called, because
        // creation callbacks wait until the builder is done.
        s.CreateObject("B").AddComponent<Recorder>().onAwake = [](Recorder&) {
            Trace::Add("B sees A created");
        };
    });
    SceneManager::LoadScene(1);
    Frame();
    EXPECT_EQ(TraceWithout({"FixedUpdate", "Update", "LateUpdate"}),
              (std::vector<std::string>{"A:Awake", "A:OnEnable", "B:Awake", "B sees A created", "B:OnEnable",
                                        "A:Start", "B:Start"}));
}

TEST_F(LifecycleTest, SingleLoadReplacesScenesAdditiveKeepsThem) {
    SceneManager::Register("One", 0, [](Scene& s) { s.CreateObject("one").AddComponent<Recorder>(); });
    SceneManager::Register("Two", 1, [](Scene& s) { s.CreateObject("two").AddComponent<Recorder>(); });
    SceneManager::Register("Map", -1, [](Scene& s) { s.CreateObject("map").AddComponent<Recorder>(); });

    SceneManager::LoadScene("One");
    SceneManager::LoadScene("Map", LoadSceneMode::Additive);
    EXPECT_EQ(SceneManager::sceneCount(), 2);
    // An additive load does not change the active scene.
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "One");
    ASSERT_NE(GameObject::Find("map"), nullptr);

    Trace::Clear();
    SceneManager::LoadScene("Two");
    EXPECT_EQ(SceneManager::sceneCount(), 1);
    EXPECT_EQ(GameObject::Find("one"), nullptr);
    EXPECT_EQ(GameObject::Find("map"), nullptr);
    ASSERT_NE(GameObject::Find("two"), nullptr);
    // The old scenes go before the new one is created, the last loaded first: map, then one. Each
    // object is disabled before it is destroyed.
    EXPECT_EQ(Trace::Lines(), (std::vector<std::string>{"map:OnDisable", "map:OnDestroy", "one:OnDisable",
                                                        "one:OnDestroy", "two:Awake", "two:OnEnable"}));
}

TEST_F(LifecycleTest, LoadRequestedInsideAFrameWaitsForItsEnd) {
    SceneManager::Register("One", 0, [](Scene& s) { s.CreateObject("one"); });
    SceneManager::Register("Two", 1, [](Scene& s) { s.CreateObject("two"); });
    SceneManager::LoadScene("One");
    auto& r = GameObject::Create("loader").AddComponent<Recorder>();
    bool sawOld = false;
    // The lookup comes after the request, so it shows that the old scene is still there in the
    // middle of the frame. The swap is done by the time Frame returns.
    r.onUpdate = [&](Recorder&) {
        SceneManager::LoadScene("Two");
        sawOld = GameObject::Find("one") != nullptr;
    };
    Frame();
    EXPECT_TRUE(sawOld);
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Two");
}

TEST_F(LifecycleTest, AsyncLoadsFinishLaterInOrderWithUnloadsFirst) {
    SceneManager::Register("Play", 2, [](Scene& s) { s.CreateObject("play"); });
    SceneManager::Register("MapA", -1, [](Scene& s) { s.CreateObject("a"); });
    // The builder itself looks for the old map's object, which shows the state at the very moment
    // the new map is built.
    SceneManager::Register("MapB", -1, [](Scene& s) {
        // The previous map must be gone when this one is built.
        Trace::Add(GameObject::Find("a") ? "B built with A present" : "B built after A left");
        s.CreateObject("b");
    });
    SceneManager::LoadScene("Play");
    auto loadA = SceneManager::LoadSceneAsync("MapA", LoadSceneMode::Additive);
    ASSERT_TRUE(loadA);
    // Nothing is built at the time of the request; the operation completes during the next frame.
    EXPECT_FALSE(loadA->isDone());
    EXPECT_EQ(GameObject::Find("a"), nullptr);
    Frame();
    EXPECT_TRUE(loadA->isDone());
    ASSERT_NE(GameObject::Find("a"), nullptr);

    std::vector<std::string> order;
    auto unload = SceneManager::UnloadSceneAsync("MapA");
    auto loadB = SceneManager::LoadSceneAsync("MapB", LoadSceneMode::Additive);
    // The callbacks are added in the opposite order to the requests, so the order checked below
    // cannot come from the order of adding.
    loadB->OnCompleted([&](AsyncOperation&) { order.push_back("B"); });
    unload->OnCompleted([&](AsyncOperation&) { order.push_back("unload A"); });
    Engine::StepFrames(2, 0.02);
    EXPECT_EQ(order, (std::vector<std::string>{"unload A", "B"}));
    EXPECT_EQ(Trace::Lines(), (std::vector<std::string>{"B built after A left"}));
    // Play and MapB; MapA has left.
    EXPECT_EQ(SceneManager::sceneCount(), 2);

    // The same map drawn twice in a row is unloaded and built afresh.
    Ref<GameObject> oldB(GameObject::Find("b"));
    SceneManager::UnloadSceneAsync("MapB");
    bool fresh = false;
    SceneManager::LoadSceneAsync("MapB", LoadSceneMode::Additive)->OnCompleted([&](AsyncOperation&) {
        GameObject* b = GameObject::Find("b");
        // An empty oldB shows that the first object is gone, so the one found under the same name
        // must be new.
        fresh = !oldB && b != nullptr;
    });
    Engine::StepFrames(2, 0.02);
    EXPECT_TRUE(fresh);
    EXPECT_EQ(SceneManager::sceneCount(), 2);
}

TEST_F(LifecycleTest, ThrowingCompletionAndSceneListenersAreLoggedAndTheRestRuns) {
    LogCapture log;
    SceneManager::Register("Play", 2, [](Scene& s) { s.CreateObject("play"); });
    for (const char* map : {"MapA", "MapB", "MapC"})
        SceneManager::Register(map, -1, [map](Scene& s) { s.CreateObject(map); });
    SceneManager::LoadScene("Play");
    SceneManager::LoadSceneAsync("MapA", LoadSceneMode::Additive);
    Frame();

    std::vector<std::string> order;
    auto onLoaded = SceneManager::sceneLoaded().Add([&](Scene& s, LoadSceneMode) {
        order.push_back("loaded " + s.name());
        // Throws after noting its line, and only for MapB, so MapC shows that later requests still
        // go through.
        if (s.name() == "MapB") throw std::runtime_error("scene-loaded listener failed");
    });
    // Added after the throwing listener, to show that a failure does not keep the others from
    // being called.
    auto onLoadedLater = SceneManager::sceneLoaded().Add(
        [&](Scene& s, LoadSceneMode) { order.push_back("later listener " + s.name()); });
    auto onUnloaded = SceneManager::sceneUnloaded().Add([&](Scene& s) {
        order.push_back("unloaded " + s.name());
        throw std::runtime_error("scene-unloaded listener failed");
    });
    // Three requests due in one pass; the first completion callback throws as well.
    auto unload = SceneManager::UnloadSceneAsync("MapA");
    unload->OnCompleted([](AsyncOperation&) { throw std::runtime_error("completion failed"); });
    unload->OnCompleted([&](AsyncOperation&) { order.push_back("second completion"); });
    auto loadB = SceneManager::LoadSceneAsync("MapB", LoadSceneMode::Additive);
    auto loadC = SceneManager::LoadSceneAsync("MapC", LoadSceneMode::Additive);
    Engine::StepFrames(2, 0.02);

    // The scene event comes before the completion callbacks of the same request. The first
    // completion throws without noting anything, so only the second appears.
    EXPECT_EQ(order, (std::vector<std::string>{"unloaded MapA", "second completion", "loaded MapB",
                                               "later listener MapB", "loaded MapC", "later listener MapC"}));
    EXPECT_TRUE(loadB->isDone() && loadC->isDone());
    EXPECT_NE(GameObject::Find("MapC"), nullptr);
    // Each failure is logged exactly once. This is counted before MapB is unloaded below, as that
    // makes the unloaded listener throw again.
    for (const char* what :
         {"completion failed", "scene-loaded listener failed", "scene-unloaded listener failed"})
        EXPECT_EQ(log.Count(what), 1) << what;
    // Added after the end, a throwing listener runs at once and is logged the same way.
    unload->OnCompleted([](AsyncOperation&) { throw std::runtime_error("late completion failed"); });
    EXPECT_TRUE(log.Contains("late completion failed"));
    // The queue still works afterwards.
    SceneManager::UnloadSceneAsync("MapB");
    Engine::StepFrames(2, 0.02);
    EXPECT_EQ(SceneManager::GetSceneByName("MapB"), nullptr);
    // The listeners refer to locals of this test, and the events outlive it, so they have to be
    // removed before it returns.
    SceneManager::sceneLoaded().Remove(onLoaded);
    SceneManager::sceneLoaded().Remove(onLoadedLater);
    SceneManager::sceneUnloaded().Remove(onUnloaded);
}

TEST_F(LifecycleTest, UnknownScenesAndTemplatesAreErrorsThatChangeNothing) {
    LogCapture log;
    SceneManager::Register("One", 0, [](Scene& s) { s.CreateObject("one"); });
    SceneManager::LoadScene("One");
    SceneManager::LoadScene("Nowhere");
    SceneManager::LoadScene(7);
    // A refused request returns null instead of an operation, so a caller has to check before
    // adding a completion callback.
    EXPECT_EQ(SceneManager::LoadSceneAsync("Nowhere"), nullptr);
    EXPECT_EQ(Templates::Instantiate("NoSuchThing", Vector3(0), kIdentity), nullptr);
    EXPECT_TRUE(log.Contains("'Nowhere'"));
    EXPECT_TRUE(log.Contains("build index 7"));
    EXPECT_TRUE(log.Contains("'NoSuchThing'"));
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "One");
}

TEST_F(LifecycleTest, KeptAcrossLoadsSurvivesAndItsDuplicateDestroysItself) {
    SceneManager::Register("Menu", 1, [](Scene& s) {
        auto& holder = s.CreateObject("holder");
        // Placed below a holder on purpose: the keeper can survive the next load only by leaving
        // its parent first.
        holder.CreateChild("keeper").AddComponent<Keeper>();
    });
    SceneManager::LoadScene("Menu");
    Keeper* first = Keeper::instance.get();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->gameObject().scene(), &SceneManager::DontDestroyOnLoadScene());
    Frame();
    SceneManager::LoadScene("Menu");
    Frame();
    EXPECT_EQ(Keeper::instance.get(), first);
    // The second load destroys the empty holder and builds a new keeper, which finds the first one
    // alive and destroys itself. The only OnDestroy is the duplicate's; the first keeper would
    // have logged one as well had it gone.
    EXPECT_EQ(Trace::Lines(), (std::vector<std::string>{"keeper:duplicate", "keeper:OnDestroy"}));
    EXPECT_EQ(FindObjectsOfType<Keeper>().size(), 1u);
}

// Leaves a new object behind when it goes, as a manager that looks up another one while shutting down.
class SpawnsOnDestroy : public Component {
public:
    // Creates an object while others are being torn down, so a teardown that lists its victims
    // only once would miss it.
    void OnDestroy() override { GameObject::Create("late").AddComponent<Recorder>(); }
};

TEST_F(LifecycleTest, ResetDestroysWhatKeptObjectsMakeWhileGoing) {
    SceneManager::Register("One", 0, [](Scene& s) { s.CreateObject("one"); });
    SceneManager::LoadScene("One");
    auto& kept = GameObject::Create("kept");
    kept.AddComponent<SpawnsOnDestroy>();
    SceneManager::DontDestroyOnLoad(kept);
    Engine::Reset();
    EXPECT_EQ(SceneManager::sceneCount(), 0);
    // The late object is woken and enabled as usual, then destroyed by the same Reset. It has no
    // Start line because no frame runs in between.
    EXPECT_EQ(TraceWithout({}),
              (std::vector<std::string>{"late:Awake", "late:OnEnable", "late:OnDisable", "late:OnDestroy"}));
}

TEST_F(LifecycleTest, TemplatesBuildWholeHierarchyBeforeCreationCallbacks) {
    Templates::Register("Thing", [](GameObject& root) {
        // Both this hook and the child are added after the component. They are in place when Awake
        // runs because the callbacks wait for the builder to return.
        root.AddComponent<Recorder>().onAwake = [](Recorder& r) {
            Trace::Add(r.transform().Find("Child") ? "child present" : "child missing");
        };
        root.CreateChild("Child").AddComponent<Recorder>();
    });
    auto& parent = GameObject::Create("parent");
    parent.transform().SetPosition(Vector3(10, 0, 0));
    GameObject* t = Templates::Instantiate("Thing", Vector3(1, 2, 3), kIdentity, &parent.transform());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->transform().parent(), &parent.transform());
    EXPECT_NEAR(t->transform().position().x, 1, 1e-5);
    // The position passed to Instantiate is in world space. With the parent at x = 10, a world x
    // of 1 becomes a local x of 1 - 10 = -9.
    EXPECT_NEAR(t->transform().localPosition().x, -9, 1e-5);
    EXPECT_EQ(Trace::Lines(), (std::vector<std::string>{"Thing:Awake", "child present", "Thing:OnEnable",
                                                        "Child:Awake", "Child:OnEnable"}));
}

TEST_F(LifecycleTest, ExceptionInACallbackIsLoggedAndTheFrameGoesOn) {
    LogCapture log;
    // Created before the good object, so its update throws first and the other one can run only if
    // the frame carries on.
    auto& bad = GameObject::Create("bad").AddComponent<Recorder>();
    bad.onUpdate = [](Recorder&) { throw std::runtime_error("update failed"); };
    GameObject::Create("good").AddComponent<Recorder>();
    Frame();
    EXPECT_TRUE(log.Contains("update failed"));
    EXPECT_NE(std::find(Trace::Lines().begin(), Trace::Lines().end(), "good:Update"), Trace::Lines().end());
}

} // namespace

namespace {
TEST_F(LifecycleTest, AsyncLoadRequestedInsideAFrameFinishesInALaterOne) {
    SceneManager::Register("Map", -1, [](Scene& s) { s.CreateObject("map"); });
    AsyncOp op;
    auto& r = GameObject::Create("loader").AddComponent<Recorder>();
    r.onUpdate = [&](Recorder&) {
        // Update runs in both frames, and the check keeps it to a single request.
        if (!op) op = SceneManager::LoadSceneAsync("Map", LoadSceneMode::Additive);
    };
    Frame();
    ASSERT_TRUE(op);
    // Even the end of the requesting frame does not complete it, unlike a plain LoadScene, which
    // takes effect there.
    EXPECT_FALSE(op->isDone());
    Frame();
    EXPECT_TRUE(op->isDone());
    EXPECT_NE(GameObject::Find("map"), nullptr);
}
} // namespace

#include "engine/core/Input.h"

namespace {
// Adds up the booleans, so each total is the number of frames in which the query was true.
class KeyWatcher : public Component {
public:
    int downs = 0, helds = 0;
    void Update() override {
        downs += Input::GetKeyDown(KeyCode::Space);
        helds += Input::GetKey(KeyCode::Space);
    }
};

TEST_F(LifecycleTest, EveryFrameSeesInputOfThatFrame) {
    auto& w = GameObject::Create("w").AddComponent<KeyWatcher>();
    InputSource::PressKey(KeyCode::Space);
    Engine::StepFrames(3);
    InputSource::ReleaseKey(KeyCode::Space);
    Engine::StepFrames(2);
    // The press is new in the first of three frames only, but held in all three. The release is
    // taken in before the fourth update, so the last two frames add nothing.
    EXPECT_EQ(w.downs, 1);
    EXPECT_EQ(w.helds, 3);
}
} // namespace

namespace {
TEST_F(LifecycleTest, TemplatesAndNewObjectsInsideABuilderBelongToTheSceneBeingBuilt) {
    Templates::Register("Sounds", [](GameObject& root) { root.AddComponent<Recorder>(); });
    SceneManager::Register("Play", 2, [](Scene& s) { s.CreateObject("play"); });
    SceneManager::Register("Map", -1, [](Scene& s) {
        s.CreateObject("first").AddComponent<Recorder>();
        // Neither this call nor the Create below names a scene. While a builder runs, both put
        // their objects into the scene being built and not into the active one, Play.
        Templates::Instantiate("Sounds", Vector3(0), kIdentity);
        GameObject::Create("made").AddComponent<Recorder>();
        Trace::Add("built");
    });
    SceneManager::LoadScene("Play");
    SceneManager::LoadScene("Map", LoadSceneMode::Additive);
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Play");
    Scene* map = SceneManager::GetSceneByName("Map");
    ASSERT_NE(map, nullptr);
    // The roots are first, Sounds and made. Had the last two gone to the active scene, the count
    // would be 1.
    EXPECT_EQ(map->rootCount(), 3);
    // "built" leads because the creation callbacks wait for the builder to finish. They then run
    // in order of creation, each Awake followed directly by its own OnEnable.
    EXPECT_EQ(Trace::Lines(),
              (std::vector<std::string>{"built", "first:Awake", "first:OnEnable", "Sounds:Awake",
                                        "Sounds:OnEnable", "made:Awake", "made:OnEnable"}));
}
} // namespace

namespace {
class DetachesChildOnDestroy : public Component {
public:
    // Tries to free the children while their parent is already being destroyed.
    void OnDestroy() override { transform().DetachChildren(); }
};

TEST_F(LifecycleTest, AHierarchyBeingDestroyedCannotBeRearranged) {
    auto& parent = GameObject::Create("parent");
    parent.AddComponent<DetachesChildOnDestroy>();
    Ref<GameObject> child(parent.CreateChild("child"));
    LogCapture log;
    // Only marks the parent; the destruction, and with it the attempt to detach, happens during
    // the frame below.
    Destroy(&parent);
    Frame();
    EXPECT_FALSE(child) << "the child goes with its parent instead of lingering half-destroyed";
    // The rearrangement is refused with a log message, and the child stays attached and is
    // destroyed as well.
    EXPECT_TRUE(log.Contains("while it is being destroyed"));
}
} // namespace
