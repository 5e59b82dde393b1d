// The grounding report through a jump, and forced ungrounding.
#include "tests/engine/motor/MotorFixture.h"

#include <regex>
#include <string>

namespace tumblix::testing {
namespace {

class MotorGroundingTest : public MotorTest {
protected:
    // One letter per step: S stable ground, U unstable ground, A air; each step's LastGroundingStatus must
    // be the report of the step before.
    static char Letter(const CharacterGroundingReport& g) {
        return g.IsStableOnGround ? 'S' : g.FoundAnyGround ? 'U' : 'A';
    }
    std::string Record(Character& c, int steps) {
        std::string out;
        for (int i = 0; i < steps; ++i) {
            const char before = Letter(c.motor->GroundingStatus());
            StepPhysics(1);
            EXPECT_EQ(Letter(c.motor->LastGroundingStatus()), before) << "step " << i;
            out += Letter(c.motor->GroundingStatus());
        }
        return out;
    }
};

TEST_F(MotorGroundingTest, JumpWithForceUngroundThenLand) {
    Ground();
    auto c = Spawn(Vector3(0, 0, 0));
    EXPECT_EQ(Record(c, 5), "SSSSS");
    c.walker->jumpRequested = true;
    const std::string flight = Record(c, 50);
    // Rises and falls for 2 * 10 / 30 s, about 33 steps, then stands again.
    EXPECT_TRUE(std::regex_match(flight, std::regex("SA{32,35}S+"))) << flight;
    EXPECT_NEAR(c.position().y, 0.0f, 0.02f);
    EXPECT_NEAR(c.motor->Velocity().y, 0.0f, 1e-3f);
}

TEST_F(MotorGroundingTest, ForceUngroundLastsItsTimeAndOnlyALongerCallExtendsIt) {
    Ground();
    auto c = Spawn(Vector3(0, 0, 0));
    StepPhysics(3);
    // Called between steps: the next steps within 0.1 s see no ground, though the character stands on it.
    c.motor->ForceUnground(0.1f);
    EXPECT_TRUE(c.motor->MustUnground());
    EXPECT_EQ(Record(c, 8), "AAAAASSS");
    c.motor->ForceUnground(0.1f);
    StepPhysics(2);
    c.motor->ForceUnground(0.02f); // shorter than what is left: no change
    EXPECT_EQ(Record(c, 5), "AAASS");
    c.motor->ForceUnground(0.06f);
    StepPhysics(2);
    c.motor->ForceUnground(0.1f); // longer: extends
    EXPECT_EQ(Record(c, 7), "AAAAASS");
}

} // namespace
} // namespace tumblix::testing
