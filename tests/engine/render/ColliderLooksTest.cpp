#include "engine/render/ColliderLooks.h"

#include "engine/core/GameObject.h"
#include "engine/math/Math.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"
#include "tests/support/EngineTest.h"

namespace tumblix::testing {
namespace {

using ColliderLooksTest = EngineTest;

// The world-space extent of a look along an axis of the world.
float WorldExtent(const MeshRenderer& r, const Vector3& axis) {
    float lo = Mathf::Infinity, hi = -Mathf::Infinity;
    for (const Vector3& v : r.mesh()->vertices) {
        const float d = Dot(r.transform().TransformPoint(v), axis);
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    }
    return hi - lo;
}

TEST_F(ColliderLooksTest, BodiesGetShapedLooksUnderTheMeshRootThatFollowThem) {
    GameObject& avatar = GameObject::Create("Avatar");
    GameObject& meshRoot = avatar.CreateChild("MeshRoot");
    GameObject& arm = GameObject::Create("Arm"); // ragdoll bodies sit outside the avatar
    arm.AddComponent<CapsuleCollider>(0.1f, 0.6f, 2).SetCenter({0, 0, 0.3f});
    GameObject& head = arm.CreateChild("Head");
    head.AddComponent<SphereCollider>(0.2f);
    head.AddComponent<BoxCollider>(Vector3(1, 2, 3)).SetTrigger(true); // a sensor: no look
    head.AddComponent<MeshCollider>();                                 // no look for meshes

    const auto looks = AddColliderLooks(arm, {0.9f, 0.3f, 0.1f, 1}, &meshRoot);
    ASSERT_EQ(looks.size(), 2u);
    EXPECT_EQ(looks[0]->sharedMaterial()->color, (Color{0.9f, 0.3f, 0.1f, 1}));
    EXPECT_NEAR(WorldExtent(*looks[0], {0, 0, 1}), 0.6f, 1e-3); // a capsule along z
    EXPECT_NEAR(WorldExtent(*looks[0], {1, 0, 0}), 0.2f, 1e-3);
    EXPECT_NEAR(WorldExtent(*looks[1], {0, 1, 0}), 0.4f, 1e-3);

    arm.transform().SetPositionAndRotation({3, 1, 0}, Euler(0, 90, 0)); // the arm now points along +x
    Engine::Step();
    EXPECT_NEAR(WorldExtent(*looks[0], {1, 0, 0}), 0.6f, 1e-3);
    EXPECT_TRUE(Approximately(looks[0]->transform().position(), Vector3(3.3f, 1, 0)));

    meshRoot.SetActive(false); // "hide the mesh" hides the body
    EXPECT_TRUE(MeshRenderer::visible().empty());
}

} // namespace
} // namespace tumblix::testing
