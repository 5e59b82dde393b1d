/*
 * Exercises an animator as a typed store of parameters that also records what it was asked to do.
 * Parameters are declared first; later calls set, read or reset them, and the tests compare the
 * values, the history of requests and the number of logged errors. A refused request leaves the
 * value alone but still enters the history, while the per-parameter count of sets skips it.
 */
#include "engine/av/Animator.h"

#include "engine/core/GameObject.h"
#include "tests/support/EngineTest.h"

namespace tumblix {
namespace {

using AnimatorTest = testing::EngineTest;
using T = AnimatorControllerParameterType;

TEST_F(AnimatorTest, TypedParametersAndTheRecordOfRequests) {
    auto& anim = GameObject::Create("Body").AddComponent<Animator>();
    anim.AddParameter("Forward", T::Float);
    anim.AddParameter("OnGround", T::Bool);
    anim.AddParameter("Hit", T::Trigger);
    anim.AddParameter("Level", T::Int, 2);

    anim.SetFloat("Forward", 0.75f);
    anim.SetBool("OnGround", true);
    anim.SetTrigger("Hit");
    anim.SetUpdateMode(AnimatorUpdateMode::AnimatePhysics);
    Engine::Step();
    anim.SetFloat("Forward", 0.5f);
    anim.Play("Victory");

    EXPECT_EQ(anim.GetFloat("Forward"), 0.5f);
    EXPECT_TRUE(anim.GetBool("OnGround"));
    EXPECT_TRUE(anim.GetBool("Hit"));
    EXPECT_EQ(anim.GetInteger("Level"), 2);
    EXPECT_EQ(anim.updateMode(), AnimatorUpdateMode::AnimatePhysics);
    EXPECT_EQ(anim.currentState(), "Victory");
    EXPECT_EQ(anim.CountSets("Forward"), 2);
    // The six entries are the four setters before the step, the second SetFloat and Play;
    // declaring parameters adds none.
    ASSERT_EQ(anim.history().size(), 6u);
    // Entry 4 is the second SetFloat, made one step after entry 0.
    EXPECT_EQ(anim.history()[4].frame, anim.history()[0].frame + 1);

    anim.ResetTrigger("Hit");
    EXPECT_FALSE(anim.GetBool("Hit"));
}

TEST_F(AnimatorTest, UnknownOrMistypedParametersAreRefusedWithAnError) {
    auto& anim = GameObject::Create("Body").AddComponent<Animator>();
    anim.AddParameter("Forward", T::Float, 0.25f);
    LogCapture log;
    anim.SetFloat("forward", 1); // case matters
    anim.SetBool("Forward", true);
    anim.SetTrigger("Succes");
    // One error each for the wrong case, the wrong type and the undeclared name.
    EXPECT_EQ(log.Count(LogLevel::Error), 3);
    EXPECT_EQ(anim.GetFloat("Forward"), 0.25f);
    EXPECT_EQ(anim.history().size(), 3u);
    EXPECT_EQ(anim.CountSets("Forward"), 0);
}

TEST_F(AnimatorTest, ReadingWithAFallbackOnlyForgivesAMissingName) {
    auto& anim = GameObject::Create("Body").AddComponent<Animator>();
    anim.AddParameter("Forward", T::Float, 0.25f);
    // The numeric default 1 makes a Bool or Trigger start as true.
    anim.AddParameter("OnGround", T::Bool, 1);
    anim.AddParameter("Hit", T::Trigger, 1);
    LogCapture log;
    EXPECT_EQ(anim.GetFloatOr("Forward", 9), 0.25f);
    EXPECT_EQ(anim.GetFloatOr("Speed", 9), 9.0f);
    EXPECT_TRUE(anim.GetBoolOr("OnGround", false));
    EXPECT_TRUE(anim.GetBoolOr("Hit", false)) << "a trigger reads as a bool";
    EXPECT_TRUE(anim.GetBoolOr("Grounded", true));
    EXPECT_FALSE(anim.GetBoolOr("Grounded", false));
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    // Declared with another type: refused as the plain reads refuse it.
    EXPECT_EQ(anim.GetFloatOr("OnGround", 9), 0.0f);
    // Forward holds 0.25 and the fallback is true, yet the refused read gives false: neither is
    // used on a type mismatch.
    EXPECT_FALSE(anim.GetBoolOr("Forward", true));
    EXPECT_EQ(log.Count(LogLevel::Error), 2);
}

} // namespace
} // namespace tumblix
