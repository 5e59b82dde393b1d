#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/math/Math.h"
#include "tests/support/EngineTest.h"

using namespace tumblix;

namespace {

class Marker : public Component {};
class Other : public Component {};

using ObjectTest = tumblix::testing::EngineTest;

TEST_F(ObjectTest, HandlesReadAsNoneOnceTheirObjectIsFreed) {
    auto& g = GameObject::Create("g");
    auto& m = g.AddComponent<Marker>();
    Ref<GameObject> rg(g);
    Ref<Marker> rm(m);
    Ref<Component> rc(rm);
    Destroy(&g);
    EXPECT_TRUE(rg) << "destruction is deferred to the end of the frame";
    Engine::Step();
    EXPECT_FALSE(rg);
    EXPECT_FALSE(rm);
    EXPECT_FALSE(rc);
    // A new object that reuses the slot is not reachable through the stale handle.
    auto& h = GameObject::Create("h");
    EXPECT_FALSE(rg);
    EXPECT_EQ(Ref<GameObject>(h).get(), &h);
}

#ifndef NDEBUG
TEST(ObjectDeathTest, DereferencingADeadHandleNamesItsType) {
    Ref<Marker> none;
    EXPECT_DEATH((void)*none, "Ref<.*Marker>: dereferenced a handle to an object that is gone");
}
#endif

TEST_F(ObjectTest, DestroyingAComponentLeavesItsObject) {
    auto& g = GameObject::Create("g");
    auto& m = g.AddComponent<Marker>();
    Ref<Marker> rm(m);
    Destroy(&m);
    Engine::Step();
    EXPECT_FALSE(rm);
    EXPECT_EQ(g.GetComponent<Marker>(), nullptr);
    EXPECT_EQ(GameObject::Find("g"), &g);
}

TEST_F(ObjectTest, FindByTypeOnObjectChildrenParentsAndScenes) {
    auto& root = GameObject::Create("root");
    auto& mid = root.CreateChild("mid");
    auto& leaf = mid.CreateChild("leaf");
    auto& leafMarker = leaf.AddComponent<Marker>();
    auto& rootOther = root.AddComponent<Other>();

    EXPECT_EQ(root.GetComponentInChildren<Marker>(), &leafMarker);
    EXPECT_EQ(leaf.GetComponentInParent<Other>(), &rootOther);
    EXPECT_EQ(FindObjectOfType<Marker>(), &leafMarker);

    mid.SetActive(false);
    EXPECT_EQ(root.GetComponentInChildren<Marker>(), nullptr) << "inactive objects are not found";
    EXPECT_EQ(root.GetComponentInChildren<Marker>(true), &leafMarker);
    EXPECT_EQ(FindObjectOfType<Marker>(), nullptr);
    EXPECT_EQ(GameObject::Find("leaf"), nullptr);
}

TEST_F(ObjectTest, TransformHierarchyComposesAndKeepsWorldPoseOnReparent) {
    auto& a = GameObject::Create("a");
    auto& b = GameObject::Create("b");
    a.transform().SetPosition(Vector3(1, 0, 0));
    a.transform().SetRotation(glm::angleAxis(glm::radians(90.0f), Vector3(0, 1, 0)));
    a.transform().SetLocalScale(Vector3(2));
    b.transform().SetPosition(Vector3(0, 0, 5));

    b.transform().SetParent(&a.transform(), true);
    EXPECT_NEAR(glm::distance(b.transform().position(), Vector3(0, 0, 5)), 0, 1e-5);
    EXPECT_NEAR(glm::distance(b.transform().lossyScale(), Vector3(1)), 0, 1e-5);
    // A 90-degree turn about y takes forward to right.
    EXPECT_NEAR(glm::distance(a.transform().forward(), Vector3(1, 0, 0)), 0, 1e-5);
    EXPECT_NEAR(glm::distance(a.transform().TransformPoint(Vector3(0, 0, 1)), Vector3(3, 0, 0)), 0, 1e-5);
    EXPECT_EQ(a.transform().GetChild(0), &b.transform());
    EXPECT_EQ(a.transform().Find("b"), &b.transform());

    LogCapture log;
    EXPECT_EQ(a.transform().GetChild(3), nullptr);
    EXPECT_TRUE(log.Contains("out of bounds"));

    a.transform().DetachChildren();
    EXPECT_EQ(b.transform().parent(), nullptr);
    EXPECT_NEAR(glm::distance(b.transform().position(), Vector3(0, 0, 5)), 0, 1e-5);

    // Without keeping the world pose, the local values stay.
    b.transform().SetParent(&a.transform(), false);
    EXPECT_NEAR(glm::distance(b.transform().localPosition(), Vector3(0, 0, 5)), 0, 1e-5);
    LogCapture cycle;
    a.transform().SetParent(&b.transform());
    EXPECT_TRUE(cycle.Contains("descendant"));
    EXPECT_EQ(a.transform().parent(), nullptr);
}

TEST_F(ObjectTest, RotateAroundTurnsPositionAndRotationAboutAWorldPoint) {
    auto& parent = GameObject::Create("parent");
    parent.transform().SetPosition(Vector3(10, 0, 0));
    auto& piece = parent.CreateChild("piece");
    piece.transform().SetLocalPosition(Vector3(1, 2, 0));
    // About (0, 0, -1) through the parent's centre, as a clock hand turns on the screen.
    piece.transform().RotateAround(Vector3(10, 0, 0), Vector3(0, 0, -1), 90);
    EXPECT_NEAR(glm::distance(piece.transform().position(), Vector3(12, -1, 0)), 0, 1e-5);
    EXPECT_NEAR(EulerAngles(piece.transform().rotation()).z, 270, 1e-3);
    piece.transform().RotateAround(Vector3(10, 0, 0), Vector3(0, 0, -1), 270);
    EXPECT_NEAR(glm::distance(piece.transform().localPosition(), Vector3(1, 2, 0)), 0, 1e-5);
}

TEST_F(ObjectTest, TransformVersionChangesWithAnyAncestor) {
    auto& a = GameObject::Create("a");
    auto& b = a.CreateChild("b");
    const auto v0 = b.transform().version();
    a.transform().SetPosition(Vector3(1, 2, 3));
    const auto v1 = b.transform().version();
    EXPECT_GT(v1, v0);
    EXPECT_EQ(b.transform().version(), v1);
}

} // namespace
