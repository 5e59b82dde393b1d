// Walking, walls, slopes, steps, sticking to the ground, leaving geometry and other characters, in a real
// Bullet world.
#include "tests/engine/motor/MotorFixture.h"

#include <cmath>
#include <functional>

namespace tumblix::testing {
namespace {

// Each test builds a small scene of boxes and ramps, spawns characters, steps the physics a fixed
// number of times and compares the outcome with plain geometry. A step is 0.02 s, so 50 steps make
// one second and speed times time gives the distances the checks expect. A position is that of the
// feet; the capsule is 2 high with radius 0.5, so on flat ground its axis stops half a metre short
// of an upright wall. Loops over cases reset the engine or destroy the character, since leftovers
// of one case would stand in the way of the next.
class MotorMovementTest : public MotorTest {};

TEST_F(MotorMovementTest, WalksOnFlatGroundAtTheRequestedSpeed) {
    Ground();
    for (const Vector3 move : {Vector3(0, 0, 5), Vector3(3, 0, -4), Vector3(-9, 0, 0)}) {
        SCOPED_TRACE(::testing::PrintToString(std::vector<float>{move.x, move.y, move.z}));
        auto c = Spawn(Vector3(0, 0, 0));
        c.walker->move = move;
        StepPhysics(5);
        const Vector3 start = c.position();
        // Exactly one second, so the displacement can be compared with the velocity itself: (3, 0,
        // -4) must travel 5 m in that direction.
        StepPhysics(50);
        const Vector3 travelled = c.position() - start;
        EXPECT_NEAR(Distance(travelled, move), 0.0f, 0.01f);
        EXPECT_NEAR(c.position().y, 0.0f, 0.02f);
        EXPECT_TRUE(c.motor->GroundingStatus().IsStableOnGround);
        EXPECT_NEAR(Distance(c.motor->Velocity(), move), 0.0f, 1e-3f);
        EXPECT_NEAR(Distance(c.object->transform().position(), c.position()), 0.0f, 1e-5f);
        // The world is kept between moves here, and the next character spawns at the same origin.
        DestroyImmediate(c.object);
    }
}

TEST_F(MotorMovementTest, StopsAtAWallAndSlidesAlongIt) {
    Ground();
    Box("Wall", Vector3(0, 1.5f, 5), Vector3(40, 3, 1)); // its face at z = 4.5
    auto straight = Spawn(Vector3(-5, 0, 0), "Straight");
    straight.walker->move = Vector3(0, 0, 6);
    auto slanted = Spawn(Vector3(5, 0, 0), "Slanted");
    slanted.walker->move = Vector3(3, 0, 6);
    StepPhysics(100);
    for (auto& c : {straight, slanted}) {
        // Face at 4.5 less the radius 0.5 gives 4.0; the 5 cm window below leaves room for the gap
        // the motor keeps to surfaces, yet shows that the wall was reached.
        EXPECT_LT(c.position().z, 4.0f);
        EXPECT_GT(c.position().z, 3.95f);
        EXPECT_NEAR(c.position().y, 0.0f, 0.02f);
        EXPECT_TRUE(c.motor->GroundingStatus().IsStableOnGround);
    }
    EXPECT_NEAR(straight.position().x, -5.0f, 1e-3f);
    EXPECT_NEAR(straight.motor->Velocity().z, 0.0f, 1e-3f);
    // Along the wall at the speed of the move's part along it.
    const float x = slanted.position().x;
    // Another second, so the gain in x equals the x speed of 3. The character ends near x = 14,
    // still short of the wall's end at 20.
    StepPhysics(50);
    EXPECT_NEAR(slanted.position().x - x, 3.0f, 0.02f);
}

TEST_F(MotorMovementTest, ClimbsSlopesBelowTheLimitAndNotAboveIt) {
    struct Case {
        float degrees;
        bool climbs;
    };
    for (const Case& k : {Case{20, true}, Case{45, true}, Case{70, false}}) {
        SCOPED_TRACE(k.degrees);
        Engine::Reset();
        Ground();
        const auto height = Ramp(k.degrees, 0);
        auto c = Spawn(Vector3(0, 0, -2));
        c.walker->move = Vector3(0, 0, 4);
        int unstable = 0;
        for (int i = 0; i < 100; ++i) {
            StepPhysics(1);
            if (!c.motor->GroundingStatus().IsStableOnGround) ++unstable;
        }
        EXPECT_EQ(unstable, 0); // pressing against a steep face does not lose the floor
        if (k.climbs) {
            EXPECT_GT(c.position().z, 1.0f);
            // A round bottom touches a slope beside its lowest point, so the feet hang above the
            // surface straight below them. With radius 0.5 at 45 degrees that is 0.5 * (1 / cos 45
            // - 1), about 0.21.
            EXPECT_NEAR(c.position().y, height(c.position().z) + RestingLift(k.degrees), 0.01f);
            EXPECT_TRUE(c.motor->GroundingStatus().IsStableOnGround);
        } else {
            // The capsule's side meets the steep face before its axis reaches the foot of the ramp
            // at z = 0: touching both floor and a 70 degree face, the axis is 0.5 * tan 35 = 0.35
            // short of it.
            EXPECT_LT(c.position().z, 0.0f);
            EXPECT_LT(c.position().y, 0.05f);
        }
    }
}

TEST_F(MotorMovementTest, SlidesDownASlopeAboveTheLimitAndRestsOnOneBelowIt) {
    struct Case {
        float degrees;
        bool slides;
    };
    for (const Case& k : {Case{30, false}, Case{55, false}, Case{70, true}}) {
        SCOPED_TRACE(k.degrees);
        Engine::Reset();
        const auto height = Ramp(k.degrees, 0, 40);
        const float z = 10;
        // The 0.2 clears the 30 degree slope, where the round bottom needs only 0.08. At 55 and 70
        // degrees it needs 0.37 and 0.96, so the capsule starts partly in the slope and the steps
        // before `settled` also cover pushing it out.
        auto c = Spawn(Vector3(0, height(z) + 0.2f, z));
        StepPhysics(10);
        const Vector3 settled = c.position();
        StepPhysics(25);
        if (k.slides) {
            EXPECT_FALSE(c.motor->GroundingStatus().IsStableOnGround);
            // Ground that is found but not stable tells sliding on the face from falling free of
            // it.
            EXPECT_TRUE(c.motor->GroundingStatus().FoundAnyGround);
            EXPECT_LT(c.position().y, settled.y - 1.0f);
            // On a 70 degree face a drop of 1 m goes with 1 / tan 70 = 0.36 m backwards, so this
            // bound matches the one on y.
            EXPECT_LT(c.position().z, settled.z - 0.3f);
        } else {
            EXPECT_TRUE(c.motor->GroundingStatus().IsStableOnGround);
            EXPECT_NEAR(Distance(c.position(), settled), 0.0f, 1e-3f);
        }
    }
}

TEST_F(MotorMovementTest, StepsUpSmallStairsButNotTallOnes) {
    struct Case {
        float height;
        bool climbs;
    };
    for (const Case& k : {Case{0.1f, true}, Case{0.28f, true}, Case{0.45f, false}, Case{1.0f, false}}) {
        SCOPED_TRACE(k.height);
        Engine::Reset();
        Ground();
        Box("Stair", Vector3(0, k.height * 0.5f, 7), Vector3(10, k.height, 10)); // riser at z = 2
        auto c = Spawn(Vector3(0, 0, 0));
        // The case heights are picked around this limit, 0.28 just below and 0.45 above; with
        // another default they would prove nothing.
        ASSERT_FLOAT_EQ(c.motor->MaxStepHeight, 0.3f);
        c.walker->move = Vector3(0, 0, 4);
        // 1.5 s at 4 m/s is 6 m, which ends on the stair's top (z = 2 to 12) and not beyond it.
        StepPhysics(75);
        if (k.climbs) {
            EXPECT_GT(c.position().z, 4.0f);
            EXPECT_NEAR(c.position().y, k.height, 0.02f);
            EXPECT_TRUE(c.motor->GroundingStatus().IsStableOnGround);
        } else {
            EXPECT_LT(c.position().z, 2.0f);
            EXPECT_NEAR(c.position().y, 0.0f, 0.02f);
        }
    }
}

TEST_F(MotorMovementTest, SticksToTheGroundWalkingOverACrestAndDownASlope) {
    Box("Plateau", Vector3(0, -0.5f, -10), Vector3(20, 1, 20)); // top at 0 up to z = 0
    const auto height = Ramp(-30, 0, 30);
    auto c = Spawn(Vector3(0, 0, -3));
    c.walker->move = Vector3(0, 0, 6);
    int airborne = 0;
    for (int i = 0; i < 100; ++i) {
        StepPhysics(1);
        // Counted after every step, because one airborne step at the crest would be hidden by the
        // landing after it. In a step the walk covers 0.12 m, over which the slope falls away by
        // about 0.07 m.
        if (!c.motor->GroundingStatus().IsStableOnGround) ++airborne;
    }
    EXPECT_EQ(airborne, 0);
    // The crest is 0.5 s away, leaving 1.5 s or 9 m of walking; even measured along the slope that
    // is 9 * cos 30 = 7.8 m in z.
    EXPECT_GT(c.position().z, 7.0f);
    EXPECT_NEAR(c.position().y, height(c.position().z) + RestingLift(30), 0.01f);
}

TEST_F(MotorMovementTest, WalksOffALedgeAndFalls) {
    Box("Plateau", Vector3(0, 1.5f, -10), Vector3(20, 3, 20)); // top at 3 up to z = 0
    Ground();
    auto c = Spawn(Vector3(0, 3, -1));
    c.walker->move = Vector3(0, 0, 4);
    // The edge is 0.25 s away, so after 0.5 s the character is about 1 m past it and still on its
    // way down.
    StepPhysics(25);
    EXPECT_FALSE(c.motor->GroundingStatus().IsStableOnGround);
    EXPECT_LT(c.position().y, 3.0f);
    StepPhysics(50);
    EXPECT_TRUE(c.motor->GroundingStatus().IsStableOnGround);
    EXPECT_NEAR(c.position().y, 0.0f, 0.02f);
}

TEST_F(MotorMovementTest, GetsOutOfGeometryItStartsIn) {
    struct Case {
        const char* name;
        Vector3 feet;
    };
    // In the corner the capsule is in both boxes, so a push out of one must not leave it in the
    // other.
    for (const Case& k :
         {Case{"sunk in the floor", Vector3(0, -0.4f, 0)}, Case{"half in a wall", Vector3(0, 0, 4.7f)},
          Case{"in a corner", Vector3(9.7f, 0, 4.7f)}}) {
        SCOPED_TRACE(k.name);
        Engine::Reset();
        Ground();
        Box("Wall", Vector3(0, 1.5f, 5), Vector3(20, 3, 1));     // faces at z = 4.5 and 5.5
        Box("Side", Vector3(10.5f, 1.5f, 0), Vector3(1, 3, 20)); // face at x = 10
        auto c = Spawn(k.feet);
        StepPhysics(3);
        const Vector3 p = c.position();
        const std::vector<Collider*> overlaps =
            Physics::OverlapCapsule(p + Vector3(0, 0.5f, 0), p + Vector3(0, 1.5f, 0), 0.5f - 1e-3f, [&] {
                QueryOptions o(Physics::kAllLayers);
                o.ignoreBody = c.object->GetComponent<Rigidbody>();
                return o;
            }());
        EXPECT_TRUE(overlaps.empty())
            << overlaps.size() << " overlaps at " << p.x << " " << p.y << " " << p.z;
        // A character pushed right through the floor would overlap nothing either, so its height
        // is checked as well.
        EXPECT_GE(p.y, -0.01f);
        EXPECT_TRUE(c.motor->GroundingStatus().IsStableOnGround);
    }
}

TEST_F(MotorMovementTest, CharactersDoNotPassThroughEachOther) {
    struct Case {
        float offset; // sideways, between the two paths
        bool blocked; // head on they stop; off centre they slide round each other
    };
    for (const Case& k : {Case{0, true}, Case{0.3f, false}}) {
        SCOPED_TRACE(k.offset);
        Engine::Reset();
        Ground();
        auto a = Spawn(Vector3(-3, 0, 0), "A");
        auto b = Spawn(Vector3(3, 0, k.offset), "B");
        a.walker->move = Vector3(4, 0, 0);
        b.walker->move = Vector3(-4, 0, 0);
        float closest = 100;
        for (int i = 0; i < 100; ++i) {
            StepPhysics(1);
            const Vector3 d = b.position() - a.position();
            // The smallest gap over all steps is kept, since the final positions cannot show a
            // pass through each other on the way.
            closest = std::min(closest, std::sqrt(d.x * d.x + d.z * d.z));
        }
        EXPECT_GT(closest, 1.0f - 0.02f);
        // Unhindered, each would walk 8 m and they would swap sides; A still being left of B means
        // they were stopped.
        EXPECT_EQ(a.position().x < b.position().x, k.blocked);
        EXPECT_NEAR(a.position().y, 0.0f, 0.02f);
        EXPECT_NEAR(b.position().y, 0.0f, 0.02f);
    }
}


// Boxes turned every way still stop the capsule at their face: nearby boxes that the capsule clears along
// one of their own axes are left out of the narrow phase, so a wrong frame or side there walks it through.
TEST_F(MotorMovementTest, TurnedWallsStopTheCapsuleAtTheirFace) {
    struct Case {
        const char* name;
        Quaternion turn;
        Vector3 move;
    };
    const Case cases[] = {
        {"turned about up", AngleAxis(30, Vector3Up), Vector3(0, 0, 4)},
        {"leaning away", AngleAxis(-20, Vector3Right), Vector3(0, 0, 4)},
        {"leaning over", AngleAxis(15, Vector3Right), Vector3(0, 0, 4)},
        {"turned about a slanted axis", AngleAxis(35, Normalized(Vector3(1, 2, 0.5f))), Vector3(1, 0, 4)},
        {"walked into diagonally", AngleAxis(-40, Vector3Up), Vector3(-3, 0, 3)},
    };
    // Asked twice with different radii: slightly under the capsule's to find it inside the wall,
    // slightly over to find it resting against it.
    const auto near = [](const Character& c, float radius) {
        const Vector3 p = c.position();
        return Physics::OverlapCapsule(p + Vector3(0, 0.5f, 0), p + Vector3(0, 1.5f, 0), radius, [&] {
            QueryOptions o(Physics::kAllLayers);
            o.ignoreBody = c.object->GetComponent<Rigidbody>();
            return o;
        }());
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Engine::Reset();
        Ground();
        // The box spans y = -1 to 5 before its turn, so a leaning wall still reaches into the
        // floor and leaves no gap to slip under.
        GameObject& wall = Box("Wall", Vector3(0, 2, 3), Vector3(8, 6, 1), k.turn);
        auto c = Spawn(Vector3(0, 0, 0));
        c.walker->move = k.move;
        int inside = -1;
        for (int i = 0; i < 60 && inside < 0; ++i) {
            StepPhysics(1);
            for (Collider* o : near(c, 0.5f - 1e-3f))
                if (o == wall.GetComponent<Collider>()) inside = i;
        }
        EXPECT_EQ(inside, -1) << "in the wall after that step";
        // Pressed against it, a skin away.
        bool touching = false;
        for (Collider* o : near(c, 0.5f + 0.03f)) touching |= o == wall.GetComponent<Collider>();
        EXPECT_TRUE(touching);
        // Touching the wall from behind would pass the check above; this one demands the near side
        // of the wall's centre.
        EXPECT_LT(c.position().z, 3.0f);
    }
}


// A capsule that turned or changed size since its last sweep stops where its new shape meets a wall: the
// box each sweep culls with is the shape's at its present turn and size.
TEST_F(MotorMovementTest, ATurnedOrResizedCapsuleStopsWhereItsNewShapeMeetsAWall) {
    struct Case {
        const char* name;
        std::function<void(CharacterMotor&)> change;
        float reach; // from the capsule's centre toward the wall, after the change
    };
    const Case cases[] = {
        {"laid on its side", [](CharacterMotor& m) { m.SetRotation(AngleAxis(90, Vector3Right)); }, 1.0f},
        {"made wider", [](CharacterMotor& m) { m.SetCapsuleDimensions(0.9f, 2, 1); }, 0.9f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Engine::Reset();
        // Its face 1.3 ahead of the centre: out of reach of the first shape's sweeps, in reach of the second's.
        Box("Wall", Vector3(0, 1, 11.8f), Vector3(10, 10, 1));
        auto c = Spawn(Vector3(0, 0, 10));
        // There is no floor in this scene, so without gravity the base velocity alone carries the
        // capsule.
        c.walker->gravity = Vector3(0, 0, 0);
        c.motor->SetBaseVelocity(Vector3(0, 0, 1));
        StepPhysics(2); // sweeps with the first shape
        k.change(*c.motor);
        c.motor->SetBaseVelocity(Vector3(0, 0, 5));
        StepPhysics(20);
        // The capsule's centre lies up its own axis from the position, so the offset must be
        // turned too: laid on its side, the centre is 1 ahead in z instead of 1 up.
        const float centre =
            (c.position() + Rotate(c.motor->TransientRotation(), Vector3(0, c.motor->CapsuleYOffset, 0))).z;
        EXPECT_LT(centre + k.reach, 11.3f + 1e-4f);
        // Stopping early fails as well: the final centre must be near 10.3 when lying (reach 1.0)
        // and near 10.4 when widened (reach 0.9).
        EXPECT_GT(centre + k.reach, 11.25f);
    }
}

} // namespace
} // namespace tumblix::testing
