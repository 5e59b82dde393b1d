// Trigger enter/stay/exit per pair for every kind of body on either side, and exits on disable/destroy.
#include "tests/engine/physics/PhysicsFixture.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace tumblix::testing {
namespace {

// Records "Enter:Other" style lines; optionally reacts to an enter.
struct Recorder : Component {
    std::vector<std::string> events;
    int stays = 0;
    std::function<void(Collider*)> onEnter;
    void OnTriggerEnter(Collider* other) override {
        events.push_back("Enter:" + other->gameObject().name());
        if (onEnter) onEnter(other);
    }
    void OnTriggerStay(Collider*) override { ++stays; }
    std::function<void(Collider*)> onExit;
    void OnTriggerExit(Collider* other) override {
        events.push_back("Exit:" + other->gameObject().name());
        if (onExit) onExit(other);
    }
};

// Sweeps its object along +x at 5 units/s the way its kind is moved: by code, by a kinematic move, or by
// velocity.
struct Mover : Component {
    BodyKind kind;
    explicit Mover(BodyKind k) : kind(k) {}
    void Start() override {
        if (kind == BodyKind::Dynamic) GetComponent<Rigidbody>()->SetVelocity(Vector3(5, 0, 0));
    }
    void FixedUpdate() override {
        Vector3 next = transform().position() + Vector3(5, 0, 0) * Time::deltaTime();
        if (kind == BodyKind::Static)
            transform().SetPosition(next);
        else if (kind == BodyKind::Kinematic)
            GetComponent<Rigidbody>()->MovePosition(next);
    }
};

class TriggerTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        Physics::SetGravity(Vector3(0, 0, 0));
    }
};

const char* Name(BodyKind k) {
    return k == BodyKind::Static ? "static" : k == BodyKind::Kinematic ? "kinematic" : "dynamic";
}

TEST_F(TriggerTest, EnterOnceAndExitOnceForEveryPairingOfBodyKinds) {
    const BodyKind kinds[] = {BodyKind::Static, BodyKind::Kinematic, BodyKind::Dynamic};
    for (BodyKind triggerKind : kinds)
        for (BodyKind moverKind : kinds) {
            SCOPED_TRACE(std::string("trigger ") + Name(triggerKind) + ", mover " + Name(moverKind));
            GameObject& zone = Box("Zone", Vector3(0, 0, 0), Vector3(2, 2, 2), triggerKind, true);
            GameObject& ball = Ball("Ball", Vector3(-4, 0, 0), 0.5f, moverKind);
            auto& zoneLog = zone.AddComponent<Recorder>();
            auto& ballLog = ball.AddComponent<Recorder>();
            ball.AddComponent<Mover>(moverKind);
            StepPhysics(80); // -4 to +4: in through x = -1.5, out past x = 1.5
            ASSERT_GT(ball.transform().position().x, 3.0f);
            const bool fires = triggerKind != BodyKind::Static || moverKind != BodyKind::Static;
            using V = std::vector<std::string>;
            const V zoneSaw = fires ? V{"Enter:Ball", "Exit:Ball"} : V{};
            const V ballSaw = fires ? V{"Enter:Zone", "Exit:Zone"} : V{};
            EXPECT_EQ(zoneLog.events, zoneSaw);
            EXPECT_EQ(ballLog.events, ballSaw);
            EXPECT_EQ(zoneLog.stays > 20, fires); // about 0.6 s inside
            DestroyImmediate(&zone);
            DestroyImmediate(&ball);
        }
}

TEST_F(TriggerTest, DisablingOrDestroyingAColliderInsideATriggerExitsIt) {
    GameObject& zone = Box("Zone", Vector3(0, 0, 0), Vector3(4, 4, 4), BodyKind::Static, true);
    auto& log = zone.AddComponent<Recorder>();
    GameObject& a = Ball("A", Vector3(0, 0, 0), 0.5f, BodyKind::Kinematic);
    GameObject& b = Ball("B", Vector3(1, 0, 0), 0.5f, BodyKind::Kinematic);
    GameObject& c = Ball("C", Vector3(-1, 0, 0), 0.5f, BodyKind::Kinematic);
    auto& bLog = b.AddComponent<Recorder>();
    StepPhysics(2);
    ASSERT_EQ(log.events.size(), 3u);
    log.events.clear();
    bLog.events.clear();

    a.GetComponent<Collider>()->SetEnabled(false);
    b.SetActive(false);
    Destroy(&c);
    StepPhysics(2);
    EXPECT_EQ(log.events, (std::vector<std::string>{"Exit:A", "Exit:B", "Exit:C"}));
    EXPECT_TRUE(bLog.events.empty()); // the side that went away is told nothing

    // Re-enabled inside: enters again.
    a.GetComponent<Collider>()->SetEnabled(true);
    StepPhysics(1);
    EXPECT_EQ(log.events.back(), "Enter:A");
}

TEST_F(TriggerTest, CallbacksThatThrowOrDeactivateDoNotReachDeadOrHiddenObjects) {
    LogCapture capture;
    GameObject& zone = Box("Zone", Vector3(0, 0, 0), Vector3(4, 4, 4), BodyKind::Static, true);
    auto& zoneLog = zone.AddComponent<Recorder>();
    struct Thrower : Component {
        void OnTriggerEnter(Collider*) override { throw std::runtime_error("boom"); }
    };
    zone.AddComponent<Thrower>();
    GameObject& ball = Ball("Ball", Vector3(0, 0, 0), 0.5f, BodyKind::Kinematic);
    auto& ballLog = ball.AddComponent<Recorder>();
    // The ball hides itself on entering; the zone then sees it leave at once.
    ballLog.onEnter = [&](Collider*) { ball.SetActive(false); };
    StepPhysics(3);
    EXPECT_TRUE(capture.Contains("boom"));
    EXPECT_EQ(ballLog.events, (std::vector<std::string>{"Enter:Zone"}));
    // The zone's side runs first (the older collider), the thrower's exception notwithstanding.
    EXPECT_EQ(zoneLog.events, (std::vector<std::string>{"Enter:Ball", "Exit:Ball"}));
}

TEST_F(TriggerTest, AColliderHidingItselfInACallbackStillLeavesTheTriggersItJustLeft) {
    // The ball is older than the zones, so its side of each pair is told first and hides before the zone
    // hears of the exit due in the same step.
    for (bool hideOnExit : {true, false}) {
        SCOPED_TRACE(hideOnExit ? "hides on leaving" : "hides on entering another zone");
        GameObject& ball = Ball("Ball", Vector3(0, 0, 0), 0.5f, BodyKind::Kinematic);
        GameObject& left = Box("Left", Vector3(0, 0, 0), Vector3(2, 2, 2), BodyKind::Static, true);
        Box("Right", Vector3(10, 0, 0), Vector3(2, 2, 2), BodyKind::Static, true);
        auto& leftLog = left.AddComponent<Recorder>();
        auto& ballLog = ball.AddComponent<Recorder>();
        StepPhysics(1);
        ASSERT_EQ(leftLog.events, std::vector<std::string>{"Enter:Ball"});
        auto hide = [&](Collider*) { ball.SetActive(false); };
        (hideOnExit ? ballLog.onExit : ballLog.onEnter) = hide;
        ball.GetComponent<Rigidbody>()->SetPosition(Vector3(10, 0, 0));
        StepPhysics(2);
        EXPECT_EQ(leftLog.events, (std::vector<std::string>{"Enter:Ball", "Exit:Ball"}));
        Engine::Reset();
    }
}

TEST_F(TriggerTest, AListenerAddedByACallbackHearsTheEntersStillDueInThatStep) {
    // The ball enters both zones in one step; nobody but the first zone listens when the step's enters are
    // sorted out. The first zone's enter gives the ball a listener, which then hears both enters.
    GameObject& first = Box("First", Vector3(0, 0, 0), Vector3(4, 4, 4), BodyKind::Static, true);
    Box("Second", Vector3(1, 0, 0), Vector3(4, 4, 4), BodyKind::Static, true);
    GameObject& ball = Ball("Ball", Vector3(0.5f, 0, 0), 0.5f, BodyKind::Kinematic);
    Recorder* ballLog = nullptr;
    first.AddComponent<Recorder>().onEnter = [&](Collider*) { ballLog = &ball.AddComponent<Recorder>(); };
    StepPhysics(1);
    ASSERT_NE(ballLog, nullptr);
    EXPECT_EQ(ballLog->events, (std::vector<std::string>{"Enter:First", "Enter:Second"}));
}

TEST_F(TriggerTest, AnExitThatDestroysTheBodyOfTheColliderHearingItIsSafe) {
    struct DestroyOnExit : Component {
        GameObject* target = nullptr;
        int* exits = nullptr;
        void OnTriggerExit(Collider*) override {
            ++*exits;
            DestroyImmediate(target);
        }
    };
    GameObject& zone = Box("Zone", Vector3(0, 0, 0), Vector3(4, 4, 4), BodyKind::Static, true);
    GameObject& player = GameObject::Create("Player");
    player.AddComponent<Rigidbody>().SetKinematic(true);
    auto& playerLog = player.AddComponent<Recorder>();
    GameObject& hand = player.CreateChild("Hand");
    hand.AddComponent<SphereCollider>(0.5f);
    int exits = 0;
    auto& killer = hand.AddComponent<DestroyOnExit>();
    killer.target = &player;
    killer.exits = &exits;
    StepPhysics(1);
    ASSERT_EQ(playerLog.events, std::vector<std::string>{"Enter:Zone"});
    zone.GetComponent<Collider>()->SetEnabled(false); // the hand hears it first, then its body's object
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(GameObject::Find("Player"), nullptr);
    StepPhysics(1);
}

} // namespace
} // namespace tumblix::testing
