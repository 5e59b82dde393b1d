/*
 * Checks that each Play adds a record, in order, to one list shared by the effects, and that
 * resetting the engine empties it.
 */
#include "engine/av/CameraEffects.h"

#include "tests/support/EngineTest.h"

namespace tumblix {
namespace {

using CameraEffectsTest = testing::EngineTest;

TEST_F(CameraEffectsTest, PlaysAreRecordedInOrderAndResetClearsThem) {
    const CameraEffect impulse{"CameraImpulse", CameraEffectKind::Impulse};
    const CameraEffect zoom{"ZoomShake", CameraEffectKind::Zoom};
    impulse.Play();
    Engine::Step();
    zoom.Play();
    // Repeats within one frame are kept as separate records, not merged.
    zoom.Play();
    ASSERT_EQ(CameraEffects::played().size(), 3u);
    EXPECT_EQ(CameraEffects::played()[0].name, "CameraImpulse");
    EXPECT_EQ(CameraEffects::played()[1].kind, CameraEffectKind::Zoom);
    EXPECT_EQ(CameraEffects::Count("ZoomShake"), 2);
    Engine::Reset();
    EXPECT_TRUE(CameraEffects::played().empty());
}

} // namespace
} // namespace tumblix
