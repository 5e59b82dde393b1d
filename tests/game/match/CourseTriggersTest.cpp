// The course triggers and the start grid: only this client's own avatar counts, never a remote player's copy
// nor a room object that this client, as the master, controls.
#include "game/match/CourseTriggers.h"

#include "MatchFixture.h"
#include "engine/av/CameraEffects.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "game/character/Character.h"
#include "game/character/CharacterTemplate.h"
#include "game/match/FunctionLibrary.h"
#include "game/match/TumblixGame.h"
#include "net/service/NetworkView.h"

using namespace tumblix;

namespace {

// Checks who can set off the course triggers and where avatars are placed. This client creates the
// room, which makes it the master, and a scripted peer joins as the second player. The first test
// calls the triggers directly with colliders of different owners, the second compares computed
// spawn points, and the third lets physics move a trigger volume over a ragdoll. Checkpoint
// positions are static and the finish flag is a player property that travels through the hub, so
// checks on the flag need frames in between.
class CourseTriggersTest : public tumblix::testing::MatchFixture {
protected:
    void SetUp() override {
        MatchFixture::SetUp();
        // These statics outlive a test, so they are cleared both before and after each one.
        TumblixGame::GameplayCheckPoint = TumblixGame::GameplayCheckPointSpawnZone = Vector3(0);
        // Just a network view and a trigger collider, with no Character, so ownership has to be
        // read from the view. It must be registered before any client creates one.
        Templates::Register("TestAvatar", [](GameObject& root) {
            root.AddComponent<NetworkView>();
            root.AddComponent<BoxCollider>().SetTrigger(true);
        });
        // Creates the room, so it has to come before the joiner, who could not find it otherwise.
        JoinRoom();
        other = &Joiner("other");
    }
    void TearDown() override {
        TumblixGame::GameplayCheckPoint = TumblixGame::GameplayCheckPointSpawnZone = Vector3(0);
        MatchFixture::TearDown();
    }
    static Collider* ColliderOf(GameObject* go) { return go ? go->GetComponent<Collider>() : nullptr; }
    bool MyFlag() {
        // A local copy of the player keeps the properties alive while the pointer into them is
        // read. A flag that was never written counts as false.
        const NetPlayer me = NetworkService::LocalPlayer();
        const bool* v = Find<bool>(me.props, TumblixGame::ShowCheck);
        return v && *v;
    }

    testkit::TestClient* other = nullptr;
};

TEST_F(CourseTriggersTest, OnlyTheLocalAvatarReachesCheckpointsAndTheFinish) {
    ASSERT_TRUE(NetworkService::IsMasterClient());
    GameObject* mine = NetworkService::Instantiate("TestAvatar", Vector3(0), kIdentity);
    GameObject* ball = NetworkService::InstantiateRoomObject("TestAvatar", Vector3(0), kIdentity);
    other->conn.CreateObject("TestAvatar", Vector3(0), kIdentity, false);
    Frames(3);
    GameObject* theirs = nullptr;
    // The peer creates its avatar on its own connection and hands no object back, so the local
    // copy is found by the owner's actor number.
    for (auto* view : FindObjectsOfType<NetworkView>())
        if (view->OwnerActorNr() == other->conn.LocalActor()) theirs = &view->gameObject();
    ASSERT_TRUE(mine && ball && theirs);
    // For the master a room object is "mine" too, so that alone cannot tell the player's avatar
    // from a ball.
    EXPECT_TRUE(ball->GetComponent<NetworkView>()->IsMine()) << "the master controls room objects";

    GameObject& zone = GameObject::Create("Zone");
    zone.transform().SetPosition(Vector3(5, 1, 7));
    GameObject& checkpoint = GameObject::Create("Checkpoint");
    auto& check = checkpoint.AddComponent<CheckPoint>();
    check.SpawnZone = &zone;
    auto& line = GameObject::Create("Finish").AddComponent<FilishPoint>();

    for (GameObject* stranger : {ball, theirs}) {
        check.OnTriggerEnter(ColliderOf(stranger));
        line.OnTriggerEnter(ColliderOf(stranger));
    }
    // A wrongly written flag would show only after its trip through the hub; without these frames
    // the check below would prove nothing.
    Frames(3);
    EXPECT_FALSE(check.Checked());
    EXPECT_EQ(TumblixGame::GameplayCheckPoint, Vector3(0));
    EXPECT_FALSE(MyFlag());

    check.OnTriggerEnter(ColliderOf(mine));
    EXPECT_TRUE(check.Checked());
    EXPECT_EQ(TumblixGame::GameplayCheckPoint, Vector3(5, 1, 7));
    EXPECT_EQ(TumblixGame::GameplayCheckPointSpawnZone, Vector3(2, 0, 2));
    EXPECT_EQ(CameraEffects::Count("ZoomShake"), 1);
    // Reached again, after a later checkpoint: nothing changes.
    TumblixGame::GameplayCheckPoint = Vector3(9);
    check.OnTriggerEnter(ColliderOf(mine));
    EXPECT_EQ(TumblixGame::GameplayCheckPoint, Vector3(9));
    EXPECT_EQ(CameraEffects::Count("ZoomShake"), 1);

    line.OnTriggerEnter(ColliderOf(mine));
    Frames(3);
    EXPECT_TRUE(MyFlag());
}

TEST_F(CourseTriggersTest, StartSlotsLieOnTheGridAndRespawnsInsideTheZone) {
    GameObject& origin = GameObject::Create("Grid");
    origin.transform().SetPosition(Vector3(100, 0, 0));
    origin.transform().SetRotation(Quaternion(glm::radians(Vector3(0, 90, 0)))); // forward +x, right -z
    struct Case {
        std::optional<int> slot;
        Vector3 expected;
    };
    const Vector3 forward = origin.transform().forward(), right = origin.transform().right();
    // A slot is column * 10 + row, spaced 1.5 apart: row 9 lies (9 - 5) * 1.5 = 6 forward, row 0
    // lies 7.5 back, and columns 0 to 2 lie at -1.5, 0 and 1.5 to the right. Numbers outside 0 to
    // 29 give the world origin, not the grid's. The case without a slot comes first, because the
    // property stays set once written.
    const std::vector<Case> cases = {
        {std::nullopt, Vector3(100, 0, 0) - forward * 7.5f - right * 1.5f},
        {0, Vector3(100, 0, 0) - forward * 7.5f - right * 1.5f},
        {9, Vector3(100, 0, 0) + forward * 6.0f - right * 1.5f},
        {10, Vector3(100, 0, 0) - forward * 7.5f},
        {29, Vector3(100, 0, 0) + forward * 6.0f + right * 1.5f},
        {30, Vector3(0)},
        {-1, Vector3(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot ? *c.slot : -100);
        if (c.slot) NetworkService::SetLocalPlayerProperties({{TumblixGame::ShowStartID, *c.slot}});
        Frames(2);
        EXPECT_NEAR(glm::distance(FunctionLibrary::GetMyStartSpawnLocation(&origin.transform()), c.expected),
                    0, 1e-4);
    }
    // No grid origin: the world origin along the world axes.
    NetworkService::SetLocalPlayerProperties({{TumblixGame::ShowStartID, 9}});
    Frames(2);
    // Slot 9 again, now unrotated: 1.5 to the left and 6 forward.
    EXPECT_EQ(FunctionLibrary::GetMyStartSpawnLocation(nullptr), Vector3(-1.5f, 0, 6));

    // Before any checkpoint: the world origin exactly; then within the zone's spread, y kept.
    EXPECT_EQ(FunctionLibrary::GetCheckPointLocation(), Vector3(0));
    TumblixGame::GameplayCheckPoint = Vector3(10, 3, 20);
    TumblixGame::GameplayCheckPointSpawnZone = Vector3(2, 0, 1);
    // A fixed seed gives the same 50 points on every run.
    Random::InitState(7);
    for (int i = 0; i < 50; ++i) {
        const Vector3 p = FunctionLibrary::GetCheckPointLocation();
        // The zone reaches its x and z values to both sides: 10 - 2 to 10 + 2 and 20 - 1 to 20 +
        // 1.
        EXPECT_TRUE(p.x >= 8 && p.x <= 12 && p.z >= 19 && p.z <= 21 && p.y == 3) << p.x << " " << p.z;
    }
}

// Counts, per physics step, the entries of one avatar's colliders into the volume it sits on.
struct EntryProbe : Component {
    const Character* avatar = nullptr;
    std::vector<int> entriesPerStep;
    int step = 0;
    void FixedUpdate() override { ++step; }
    void OnTriggerEnter(Collider* other) override {
        if (Character::OwnerOf(other) != avatar) return;
        // Grows only when an entry arrives; steps in between are filled with 0, so the test can
        // tell steps with entries from those without.
        if (entriesPerStep.size() <= static_cast<std::size_t>(step)) entriesPerStep.resize(step + 1, 0);
        ++entriesPerStep[step];
    }
};

// A knocked-down avatar meets a trigger with every body of its ragdoll; it crosses once per crossing, whether
// its bodies arrive in one step or over several, and again only after all of them have left.
TEST_F(CourseTriggersTest, AKnockedDownAvatarCrossesOnceHoweverManyOfItsBodiesEnter) {
    game::RegisterCharacterTemplate();
    GameObject& floor = GameObject::Create("Floor");
    // With a height of 1 and its centre at -0.5, the floor's top is at y = 0, where the avatar is
    // made.
    floor.transform().SetPosition(Vector3(0, -0.5f, 0));
    floor.AddComponent<BoxCollider>(Vector3(60, 1, 60));
    GameObject* made = NetworkService::Instantiate("Character", Vector3(0), kIdentity);
    ASSERT_NE(made, nullptr);
    Character* avatar = made->GetComponent<Character>();
    Frames(5);
    avatar->puppet->canGetUp = false; // stays down for the whole test
    avatar->UnpinPuppet();
    Seconds(1.5);
    // The motor is off while the avatar is down, so what meets the volume is the ragdoll and not
    // the standing capsule.
    ASSERT_FALSE(avatar->Motor->enabled());
    const std::size_t bodies = avatar->syncRigidbodies.size();
    ASSERT_GT(bodies, 5u);
    const Vector3 pelvis = avatar->syncRigidbodies[0]->position();

    // Counts the writes as the other client receives them. The flag stays true after the first
    // crossing, so its value could not show a second write. The space after the actor number keeps
    // player 1 from matching player 10.
    auto spWrites = [&] {
        const std::string mine = "player " + std::to_string(NetworkService::LocalPlayer().actor) + " ";
        int n = 0;
        for (const std::string& line : other->events.lines)
            n += line.rfind(mine, 0) == 0 && line.find("\"SP\":true") != std::string::npos;
        return n;
    };
    GameObject& volume = GameObject::Create("Finish");
    // Inactive until the components are on it and it stands at the case's starting place, so no
    // body enters early.
    volume.SetActive(false);
    volume.AddComponent<BoxCollider>(Vector3(4, 4, 4)).SetTrigger(true);
    volume.AddComponent<FilishPoint>();
    auto& check = volume.AddComponent<CheckPoint>();
    auto& probe = volume.AddComponent<EntryProbe>();
    probe.avatar = avatar;
    LogCapture log;

    struct Case {
        const char* how;
        float from;  // x offset of the volume from the pelvis where it starts
        float speed; // units per step toward the pelvis; 0: placed there in one step
    };
    // In the second case the 4-unit box starts 3.5 away, its near face 1.5 from the pelvis, and
    // takes about 70 frames to arrive.
    const Case cases[] = {{"all bodies in one step", 0, 0}, {"bodies over several steps", 3.5f, 0.05f}};
    int crossings = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        volume.transform().SetPosition(pelvis + Vector3(c.from, 0, 0));
        probe.entriesPerStep.clear();
        probe.step = 0;
        volume.SetActive(true);
        // Does not run at all when the volume starts at 0, so a speed of 0 cannot loop forever.
        for (float x = c.from; x > 0; x -= c.speed) {
            volume.transform().SetPosition(pelvis + Vector3(x, 0, 0));
            Frames(1);
        }
        volume.transform().SetPosition(pelvis);
        Frames(10);
        int entered = 0, steps = 0;
        for (int n : probe.entriesPerStep) {
            entered += n;
            steps += n > 0;
        }
        EXPECT_GE(entered, static_cast<int>(bodies)) << "every body of the ragdoll entered";
        // Makes sure the case is what its name says: the ragdoll really arrived in one step or
        // really in several.
        if (c.speed > 0)
            EXPECT_GT(steps, 1);
        else
            EXPECT_EQ(steps, 1);
        // However many bodies entered, the finish line wrote the flag once for this crossing.
        ++crossings;
        EXPECT_EQ(spWrites(), crossings);
        // Everything leaves before the next crossing.
        volume.transform().SetPosition(pelvis + Vector3(30, 0, 0));
        Frames(3);
    }
    EXPECT_TRUE(check.Checked());
    // Over both crossings the checkpoint saved once, while the finish line reported each of them.
    EXPECT_EQ(log.Count("Trigger SAVE"), 1);
    EXPECT_EQ(CameraEffects::Count("ZoomShake"), 1);

    // Standing again, the capsule is the one collider that counts: one more crossing.
    avatar->puppetRig->Rebuild();
    avatar->puppet->SetState(PuppetState::Puppet);
    Frames(5);
    ASSERT_TRUE(avatar->Motor->enabled());
    // The volume was left 30 units away, so this is a new entry.
    volume.transform().SetPosition(avatar->transform().position());
    Frames(5);
    EXPECT_EQ(spWrites(), crossings + 1);
}

} // namespace
