// The scene singleton base: which instance the accessor gives and which copies remove themselves.
#include "game/profile/Singleton.h"

#include "engine/core/Scene.h"
#include "tests/support/EngineTest.h"

#include <functional>

using namespace tumblix;

namespace {

// The number tells instances apart: a scene gives its manager a nonzero value, so 0 marks one that
// the accessor made itself.
class Manager : public Singleton<Manager> {
public:
    int data = 0;
};

// Asks for the manager from its own creation step, before the manager's creation step has run.
class EarlyCaller : public Component {
public:
    void Awake() override { seen = &Manager::Instance(); }
    Manager* seen = nullptr;
};

// A row pairs a name, which becomes part of the test's name and so may hold no spaces, with a body
// that holds its own checks.
struct Case {
    const char* name;
    std::function<void()> run;
};
// GoogleTest finds this function by its signature and prints the name in place of the raw bytes of
// the struct.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// The builder is stored and runs at every load of the scene. Locals it captures by reference must
// outlive the last load, so the cases load their scenes inside the body that defines them.
void DefineScene(const std::string& name, std::function<void(tumblix::Scene&)> build) {
    SceneManager::Register(name, -1, std::move(build));
}

Manager& AddManager(tumblix::Scene& s, const std::string& object, int data, bool keep = false) {
    auto& m = s.CreateObject(object).AddComponent<Manager>();
    // The value and the survival mark are set while the scene is being built, before the creation
    // steps run, so the manager already has them when it decides whether to stay.
    m.data = data;
    m.SetDontDestroy(keep);
    return m;
}

const Case kCases[] = {
    {"TwoInOneSceneTheFirstStaysTheOtherRemovesItsWholeObject",
     [] {
         // A Ref turns false once its object is destroyed. Watching the child as well shows that
         // the whole object goes, not just the manager component.
         Ref<GameObject> second, child;
         DefineScene("Two", [&](tumblix::Scene& s) {
             AddManager(s, "First", 1);
             Manager& m = AddManager(s, "Second", 2);
             child = &m.gameObject().CreateChild("Child");
             second = &m.gameObject();
         });
         SceneManager::LoadScene("Two");
         // The step gives the removal a frame to finish before the references are read.
         Engine::Step();
         EXPECT_EQ(Manager::Instance().data, 1);
         EXPECT_EQ(Manager::Instance().gameObject().name(), "First");
         EXPECT_FALSE(second);
         EXPECT_FALSE(child);
     }},
    {"SurvivorAcrossLoadsStaysAndTheNextScenesCopyRemovesItself",
     [] {
         Ref<GameObject> copy;
         DefineScene("A", [](tumblix::Scene& s) { AddManager(s, "Kept", 7, true); });
         DefineScene("B", [&](tumblix::Scene& s) { copy = &AddManager(s, "Copy", 8).gameObject(); });
         SceneManager::LoadScene("A");
         Engine::Step();
         SceneManager::LoadScene("B");
         Engine::Step();
         EXPECT_FALSE(copy);
         // The value is 7 from the survivor and not 8 from the scene's own copy, so the older
         // instance wins.
         EXPECT_EQ(Manager::Instance().data, 7);
         EXPECT_EQ(Manager::Instance().gameObject().scene(), &SceneManager::DontDestroyOnLoadScene());
     }},
    {"NoActiveManagerMakesAnObjectNamedAfterTheType",
     [] {
         DefineScene("Empty", [](tumblix::Scene& s) {
             // The only manager in the scene sits on an inactive object, which the accessor must
             // pass over. The value 0 below shows that it did not take this one with its 5.
             GameObject& hidden = s.CreateObject("Hidden");
             hidden.AddComponent<Manager>().data = 5;
             hidden.SetActive(false);
         });
         SceneManager::LoadScene("Empty");
         // There is no step before the checks, so the new manager must have run its creation step
         // by the time the accessor returns.
         Manager& made = Manager::Instance();
         EXPECT_EQ(made.gameObject().name(), "Manager");
         EXPECT_EQ(made.data, 0);
         EXPECT_TRUE(made.awoken());
         EXPECT_FALSE(made.dontDestroyOnLoad());
         EXPECT_EQ(made.gameObject().scene(), SceneManager::GetActiveScene());
         EXPECT_EQ(&Manager::Instance(), &made);
         Engine::Step();
         // The frame after must not replace the instance or remove it as a copy.
         EXPECT_EQ(&Manager::Instance(), &made);
     }},
    {"LookupFromAnEarlierCreationStepRegistersAndTheManagerKeepsIt",
     [] {
         Ref<EarlyCaller> caller;
         Ref<Manager> manager;
         DefineScene("Early", [&](tumblix::Scene& s) {
             // The caller is created before the manager, so its creation step runs first and its
             // lookup has to find a manager that is not yet awake. When the manager's own step
             // follows, it must recognise itself as the registered instance and stay.
             caller = &s.CreateObject("Caller").AddComponent<EarlyCaller>();
             manager = &AddManager(s, "Manager", 3);
         });
         SceneManager::LoadScene("Early");
         Engine::Step();
         ASSERT_TRUE(caller && manager);
         EXPECT_EQ(caller->seen, manager.get());
         EXPECT_EQ(&Manager::Instance(), manager.get());
         EXPECT_EQ(FindObjectsOfType<Manager>().size(), 1u);
     }},
    {"AfterItsSceneIsGoneTheAccessorSearchesAgainThenMakesOne",
     [] {
         Ref<Manager> next;
         DefineScene("Old", [](tumblix::Scene& s) { AddManager(s, "Old", 1); });
         DefineScene("WithOne", [&](tumblix::Scene& s) { next = &AddManager(s, "Next", 2); });
         DefineScene("WithNone", [](tumblix::Scene&) {});
         SceneManager::LoadScene("Old");
         // The reference is taken through the accessor, so the first manager is registered before
         // its scene goes away. The next lookup must not return the destroyed one.
         Ref<Manager> old = &Manager::Instance();
         SceneManager::LoadScene("WithOne");
         EXPECT_FALSE(old);
         EXPECT_EQ(&Manager::Instance(), next.get());
         SceneManager::LoadScene("WithNone");
         EXPECT_EQ(Manager::Instance().gameObject().name(), "Manager");
         // A value of 0 and not 2 shows that this is a new manager and not the one from the scene
         // before.
         EXPECT_EQ(Manager::Instance().data, 0);
     }},
    {"SurvivorUnderAParentMovesToTheRootFirst",
     [] {
         Ref<GameObject> parent;
         Ref<Manager> last;
         DefineScene("Nested", [&](tumblix::Scene& s) {
             GameObject& p = s.CreateObject("Parent");
             parent = &p;
             last = &p.CreateChild("Kept").AddComponent<Manager>();
             last->SetDontDestroy(true);
         });
         SceneManager::LoadScene("Nested");
         // The second load points last at the new copy, so the first manager is held in a
         // reference of its own.
         Ref<Manager> kept = last;
         ASSERT_TRUE(kept && parent);
         // The manager leaves its parent to become a root object in the surviving scene, while the
         // parent stays behind in the scene that was loaded.
         EXPECT_EQ(kept->transform().parent(), nullptr);
         EXPECT_EQ(kept->gameObject().scene(), &SceneManager::DontDestroyOnLoadScene());
         EXPECT_EQ(parent->scene()->name(), "Nested");
         // The same scene again: its copy, also marked, removes itself and the survivor stays.
         SceneManager::LoadScene("Nested");
         Engine::Step();
         EXPECT_FALSE(last);
         EXPECT_TRUE(kept);
         EXPECT_EQ(&Manager::Instance(), kept.get());
     }},
};

// The engine base gives every row its own setup, so scenes and managers from one case do not serve
// the next.
class SingletonCase : public tumblix::testing::EngineTest, public ::testing::WithParamInterface<Case> {};

} // namespace

TEST_P(SingletonCase, Holds) {
    GetParam().run();
}

INSTANTIATE_TEST_SUITE_P(Singleton, SingletonCase, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             // The row's name replaces the default index, so that a failing case
                             // can be recognised and selected by name.
                             return std::string(info.param.name);
                         });
