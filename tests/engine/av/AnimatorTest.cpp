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
    ASSERT_EQ(anim.history().size(), 6u);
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
    EXPECT_EQ(log.Count(LogLevel::Error), 3);
    EXPECT_EQ(anim.GetFloat("Forward"), 0.25f);
    EXPECT_EQ(anim.history().size(), 3u);
    EXPECT_EQ(anim.CountSets("Forward"), 0);
}

// Readers with a fallback of their own (the animated body) see an undeclared name as none, without an error
// line; a declared one reads as its getter would, error line included.
TEST_F(AnimatorTest, ReadsIfDeclaredFallBackOnlyForUndeclaredNames) {
    auto& anim = GameObject::Create("Body").AddComponent<Animator>();
    anim.AddParameter("Forward", T::Float, 0.25f);
    anim.AddParameter("OnGround", T::Bool, 1);
    anim.AddParameter("Hit", T::Trigger);
    anim.SetTrigger("Hit");
    LogCapture log;
    EXPECT_EQ(anim.FloatIfDeclared("Forward"), 0.25f);
    EXPECT_EQ(anim.BoolIfDeclared("OnGround"), true);
    EXPECT_EQ(anim.BoolIfDeclared("Hit"), true);
    EXPECT_EQ(anim.FloatIfDeclared("Speed"), std::nullopt);
    EXPECT_EQ(anim.BoolIfDeclared("Jump"), std::nullopt);
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    EXPECT_EQ(anim.FloatIfDeclared("OnGround"), 0.0f);
    EXPECT_EQ(anim.BoolIfDeclared("Forward"), false);
    EXPECT_EQ(log.Count(LogLevel::Error), 2);
    EXPECT_TRUE(log.Contains("GetFloat: parameter 'OnGround' is a bool"));
    EXPECT_TRUE(log.Contains("GetBool: parameter 'Forward' is a float"));
    anim.ResetTrigger("Hit");
    EXPECT_EQ(anim.BoolIfDeclared("Hit"), false);
}

} // namespace
} // namespace tumblix
