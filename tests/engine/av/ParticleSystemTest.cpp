/*
 * Checks that a particle system records its operations with the position and colour of that
 * moment, and stops playing by itself once its duration has passed.
 */
#include "engine/av/ParticleSystem.h"

#include "engine/core/GameObject.h"
#include "tests/support/EngineTest.h"

namespace tumblix {
namespace {

using ParticleSystemTest = testing::EngineTest;

TEST_F(ParticleSystemTest, RecordsPlaysWithPositionAndColourAndEndsAfterItsDuration) {
    auto& go = GameObject::Create("Spawn");
    auto& ps = go.AddComponent<ParticleSystem>();
    ps.SetDuration(1);
    go.SetActive(false);
    ps.Play(); // an inactive effect does not play
    EXPECT_EQ(ps.playCount(), 0);

    go.transform().SetPosition({1, 2, 3});
    go.SetActive(true);
    ps.SetStartColor({1, 0, 0, 1});
    ps.Play();
    EXPECT_TRUE(ps.isPlaying());
    Engine::StepSeconds(1.1, 0.1);
    EXPECT_FALSE(ps.isPlaying());
    ps.Stop();
    ps.Clear();

    // Play, Stop and Clear: the play on the inactive object left no entry, and Stop is recorded
    // although the effect had already ended.
    ASSERT_EQ(ps.history().size(), 3u);
    EXPECT_EQ(ps.history()[0].op, ParticleSystem::Op::Play);
    EXPECT_EQ(ps.history()[0].position, Vector3(1, 2, 3));
    EXPECT_EQ(ps.history()[0].color, (Color{1, 0, 0, 1}));
}

} // namespace
} // namespace tumblix
