/*
 * Writes JSON maps to a temporary resource folder, has the loader build them, and checks either
 * the finished objects or the single error line and empty scene left by a damaged map. The tests
 * all start from one good map text, and the damage table changes one piece of it at a time. A
 * probe component holds a field of each kind, and its registered table ties the JSON names to its
 * members. Direct builds go into a newly loaded empty scene, while the last test loads a scene
 * that builds its own map. The resource root is shared state, so set-up points it at the folder
 * and tear-down clears it.
 */
#include "game/course/MapLoader.h"
#include "engine/core/Files.h"
#include "engine/core/Scene.h"
#include "engine/math/Math.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "tests/support/EngineTest.h"

#include <fstream>

using namespace tumblix;
using namespace tumblix::game;

namespace {

// A component with one field of every kind the format offers.
class Probe : public Component {
public:
    enum class Mode { Slow, Fast };
    float speed = 7;
    int count = 0;
    bool flag = false;
    std::string label;
    Vector3 offset{0, 0, 0};
    Mode mode = Mode::Slow;
    Ref<GameObject> target;
    Ref<Rigidbody> body;
    std::vector<Ref<Probe>> others;
    // Set at wake-up: a live target or a speed other than the default 7 shows that the map's
    // values arrived before Awake ran. Marker's probe has neither, so there it stays false.
    bool awokeWithFields = false;
    void Awake() override { awokeWithFields = target.alive() || speed != 7; }
};

void RegisterProbe() {
    // The numbers after speed are its limits, so 2.5 loads and the damage table's 12 is refused.
    // Enum values are matched by the strings listed here, not by the C++ names.
    MapComponents::Register<Probe>("Probe", [](MapFields<Probe>& f) {
        f.Float("speed", &Probe::speed, 0, 10)
            .Int("count", &Probe::count, 0)
            .Bool("flag", &Probe::flag)
            .String("label", &Probe::label)
            .Vec3("offset", &Probe::offset)
            .Enum("mode", &Probe::mode, {{"Slow", Probe::Mode::Slow}, {"Fast", Probe::Mode::Fast}})
            .Object("target", &Probe::target)
            .ComponentRef("body", &Probe::body)
            .ComponentList("others", &Probe::others);
    });
}

class MapLoaderTest : public tumblix::testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        root = tumblix::testing::MakeTempDir("maps");
        std::filesystem::create_directories(root / "maps");
        Resources::SetRoot(root);
        RegisterProbe();
    }
    // Undoes SetUp in reverse: the root is cleared before its folder is deleted, and the engine
    // fixture goes last.
    void TearDown() override {
        Resources::SetRoot({});
        std::filesystem::remove_all(root);
        EngineTest::TearDown();
    }
    void Write(const std::string& name, const std::string& text) {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before anything can read it.
        std::ofstream(root / "maps" / (name + ".json")) << text;
        // The damage test rewrites the same file name for every case; a cached copy would let a
        // case see the previous text.
        Resources::ClearCache();
    }
    // The Host scene's build function is empty, so every root object counted afterwards was made
    // by the map. Calling this again gives the next case a scene without leftovers.
    Scene& Fresh() {
        SceneManager::Register("Host", -1, [](Scene&) {});
        SceneManager::LoadScene("Host");
        return *SceneManager::GetActiveScene();
    }
    std::filesystem::path root;
};

// Order matters for parents only: Pad names Course, which stands before it, while its target and
// list point forward to Marker. An object can be referred to by its id, as with marker, or by its
// name, as with Pad.
const char* kGood = R"({"objects": [
  {"name": "Course", "tag": "Ground", "layer": 8, "position": [1, 2, 3], "rotation": [0, 90, 0],
   "colliders": [{"shape": "box", "size": [10, 1, 10]}], "model": {"primitive": "Cube", "color": [1, 0, 0]}},
  {"name": "Pad", "parent": "Course", "position": [0, 1, 0], "scale": [2, 2, 2],
   "colliders": [{"shape": "sphere", "radius": 0.25, "trigger": true}],
   "body": {"mass": 3, "kinematic": true, "constraints": ["FreezeRotation"]},
   "components": [{"type": "Probe", "speed": 2.5, "count": 4, "flag": true, "label": "hi", "offset": [0, 0, 1],
                   "mode": "Fast", "target": "marker", "body": "Pad", "others": ["marker"]}]},
  {"name": "Marker", "id": "marker", "active": false, "components": [{"type": "Probe", "target": null}]}
]})";

TEST_F(MapLoaderTest, BuildsObjectsWithTheirPartsAndFieldsBeforeTheyWake) {
    Write("Good", kGood);
    Scene& scene = Fresh();
    ASSERT_TRUE(Maps::Build(scene, "Good"));
    // Three objects are listed but Pad hangs under Course, leaving Course and Marker as roots.
    ASSERT_EQ(scene.rootCount(), 2);
    GameObject* course = GameObject::Find("Course");
    ASSERT_NE(course, nullptr);
    EXPECT_EQ(course->tag(), "Ground");
    EXPECT_EQ(course->layer(), 8);
    EXPECT_TRUE(Approximately(course->transform().position(), Vector3(1, 2, 3)));
    EXPECT_NEAR(Angle(course->transform().rotation(), Euler(0, 90, 0)), 0, 1e-3);
    ASSERT_NE(course->GetComponent<BoxCollider>(), nullptr);
    EXPECT_EQ(course->GetComponent<BoxCollider>()->size(), Vector3(10, 1, 10));
    ASSERT_NE(course->GetComponent<MeshRenderer>(), nullptr);
    EXPECT_EQ(course->GetComponent<MeshRenderer>()->sharedMaterial()->color, (Color{1, 0, 0, 1}));

    // Searching from the parent's transform also proves that Pad was attached to Course.
    GameObject* pad =
        course->transform().Find("Pad") ? &course->transform().Find("Pad")->gameObject() : nullptr;
    ASSERT_NE(pad, nullptr);
    // Pad's offset of (0, 1, 0) lies along the axis of its parent's 90 degree turn, so the turn
    // leaves it alone and (1, 2, 3) simply becomes (1, 3, 3).
    EXPECT_TRUE(Approximately(pad->transform().position(), Vector3(1, 3, 3)));
    EXPECT_TRUE(pad->GetComponent<SphereCollider>()->isTrigger());
    Rigidbody* body = pad->GetComponent<Rigidbody>();
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->isKinematic());
    EXPECT_EQ(body->mass(), 3);
    EXPECT_TRUE(body->freezeRotation());

    Probe* probe = pad->GetComponent<Probe>();
    ASSERT_NE(probe, nullptr);
    EXPECT_TRUE(probe->awokeWithFields);
    EXPECT_EQ(probe->speed, 2.5f);
    EXPECT_EQ(probe->count, 4);
    EXPECT_TRUE(probe->flag);
    EXPECT_EQ(probe->label, "hi");
    EXPECT_EQ(probe->offset, Vector3(0, 0, 1));
    EXPECT_EQ(probe->mode, Probe::Mode::Fast);
    ASSERT_TRUE(probe->target);
    EXPECT_EQ(probe->target->name(), "Marker");
    // The map names an object here, and the loader must hand over that object's Rigidbody, in this
    // case the one beside the probe.
    EXPECT_EQ(probe->body.get(), body);
    ASSERT_EQ(probe->others.size(), 1u);
    EXPECT_EQ(&probe->others[0]->gameObject(), probe->target.get());
    // The inactive object is built, with its defaults where the file gives null.
    Probe* idle = probe->target->GetComponent<Probe>();
    EXPECT_FALSE(probe->target->activeSelf());
    EXPECT_FALSE(idle->target);
    // Marker's entry does not mention speed at all, and a field left out keeps its default too.
    EXPECT_EQ(idle->speed, 7);
}

// Each damaged copy of the good map is refused whole, with one line naming the file, object and field.
TEST_F(MapLoaderTest, DamagedMapsAreRefusedWithOneLineAndBuildNothing) {
    // The first occurrence of from in the good map is replaced by to, and expected must then
    // appear within the logged line.
    struct Case {
        const char* what;
        const char* from;
        const char* to;
        const char* expected;
    };
    // Paths count from zero, so Pad is objects[1]. The value 1e39 fits a double but exceeds the
    // largest float, about 3.4e38, so it cannot be stored as a finite coordinate. In the parent
    // case marker does exist, but later in the file, and that alone is enough for refusal.
    const Case cases[] = {
        {"unknown type", "\"type\": \"Probe\", \"speed\"", "\"type\": \"Probo\", \"speed\"",
         "object \"Pad\": field \"objects[1].components[0].type\": unknown component type \"Probo\""},
        {"unknown field", "\"count\": 4", "\"cuont\": 4",
         "object \"Pad\": field \"objects[1].components[0].cuont\""},
        {"wrong type", "\"speed\": 2.5", "\"speed\": \"fast\"",
         "object \"Pad\": field \"objects[1].components[0].speed\": expected a number"},
        {"out of range", "\"speed\": 2.5", "\"speed\": 12", "field \"objects[1].components[0].speed\""},
        {"not finite", "\"position\": [0, 1, 0]", "\"position\": [0, 1e39, 0]",
         "object \"Pad\": field \"objects[1].position[1]\""},
        {"missing object", "\"target\": \"marker\"", "\"target\": \"nowhere\"",
         "object \"Pad\": field \"objects[1].components[0].target\": no object \"nowhere\" in the map"},
        {"missing component", "\"body\": \"Pad\"", "\"body\": \"Course\"",
         "object \"Pad\": field \"objects[1].components[0].body\": object \"Course\" has no Rigidbody"},
        {"parent after child", "\"parent\": \"Course\"", "\"parent\": \"marker\"",
         "object \"Pad\": field \"objects[1].parent\": no object \"marker\" before this one"},
        {"unknown object field", "\"layer\": 8", "\"layers\": 8",
         "object \"Course\": field \"objects[0].layers\""},
        {"bad collider", "\"shape\": \"box\"", "\"shape\": \"cone\"",
         "object \"Course\": field \"objects[0].colliders[0].shape\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = kGood;
        size_t at = text.find(c.from);
        // Without this check, a row whose text no longer occurs in the good map would have nothing
        // to damage.
        ASSERT_NE(at, std::string::npos);
        text.replace(at, std::string(c.from).size(), c.to);
        Write("Damaged", text);
        Scene& scene = Fresh();
        // Capture starts after the scene has loaded, so the lines counted come from the build
        // alone.
        LogCapture log;
        EXPECT_FALSE(Maps::Build(scene, "Damaged"));
        // Most rows damage Pad, the second object; Course before it is sound and still must not
        // remain in the scene.
        EXPECT_EQ(scene.rootCount(), 0);
        // This has to be an ASSERT, since the checks after it read the first captured line and
        // would index an empty list if nothing was logged.
        ASSERT_EQ(log.Count(LogLevel::Error), 1);
        EXPECT_NE(log.Lines()[0].text.find("Damaged.json"), std::string::npos) << log.Lines()[0].text;
        EXPECT_NE(log.Lines()[0].text.find(c.expected), std::string::npos) << log.Lines()[0].text;
    }
}

TEST_F(MapLoaderTest, AMapSceneBuildsUnderItsName) {
    Write("Good", kGood);
    // Registration ties the map to a scene of the same name, so loading that scene builds the map
    // without a call to Maps::Build here.
    Maps::RegisterScene("Good");
    SceneManager::LoadScene("Good");
    ASSERT_NE(GameObject::Find("Course"), nullptr);
    EXPECT_EQ(GameObject::Find("Course")->scene()->name(), "Good");
    // The objects exist as soon as the scene is loaded, but started() is read only after a frame
    // has given the components their start.
    Engine::Step();
    EXPECT_TRUE(GameObject::Find("Pad")->GetComponent<Probe>()->started());
}

} // namespace
