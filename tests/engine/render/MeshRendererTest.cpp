/*
 * Checks which mesh renderers count as visible, when a renderer gets a material of its own, which
 * meshes it accepts, the size and winding of the built-in shapes, and how the main light is
 * chosen. Materials and meshes are held through shared pointers, so several tests compare
 * addresses or names to tell a shared object from a copy or a replacement.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/core/GameObject.h"
#include "engine/math/Math.h"
#include "engine/render/Light.h"
#include "tests/support/EngineTest.h"

namespace tumblix::testing {
namespace {

using MeshRendererTest = EngineTest;

TEST_F(MeshRendererTest, VisibleListsEnabledRenderersOnActiveObjectsOnly) {
    GameObject& root = GameObject::Create("Root");
    GameObject& child = root.CreateChild("Mesh");
    auto& r = child.AddComponent<MeshRenderer>(PrimitiveType::Capsule, Color{1, 0, 0, 1});
    ASSERT_EQ(MeshRenderer::visible().size(), 1u);
    r.SetEnabled(false);
    EXPECT_TRUE(MeshRenderer::visible().empty());
    r.SetEnabled(true);
    root.SetActive(false); // hiding the parent hides the mesh
    EXPECT_TRUE(MeshRenderer::visible().empty());
    root.SetActive(true);
    EXPECT_EQ(MeshRenderer::visible().size(), 1u);
    // Destroying the root takes the child and its renderer along; r must not be used after the
    // step.
    Destroy(&root);
    Engine::Step();
    EXPECT_TRUE(MeshRenderer::visible().empty());
}

TEST_F(MeshRendererTest, OwnMaterialCopyLeavesSharedOnesAlone) {
    auto shared = std::make_shared<Material>();
    shared->color = {0, 1, 0, 1};
    auto& a = GameObject::Create("A").AddComponent<MeshRenderer>();
    auto& b = GameObject::Create("B").AddComponent<MeshRenderer>();
    a.SetSharedMaterial(shared);
    b.SetSharedMaterial(shared);

    // Writing through the renderer gives it a private material first, so B, which shares the
    // original, keeps its look.
    a.SetTextureOffset({0, -2.5f});
    EXPECT_EQ(a.material().mainTextureOffset, Vector2(0, -2.5f));
    EXPECT_EQ(a.material().color, (Color{0, 1, 0, 1})); // the copy starts as the shared one
    EXPECT_EQ(shared->mainTextureOffset, Vector2(0, 0));
    EXPECT_EQ(b.sharedMaterial(), shared);
    // The address is kept to show that a second write reuses the private copy instead of making
    // another.
    Material* own = &a.material();
    a.SetColor({1, 1, 1, 1});
    EXPECT_EQ(&a.material(), own); // one copy, kept

    // Null is replaced by some material, so callers may dereference the result.
    b.SetSharedMaterial(nullptr);
    EXPECT_NE(b.sharedMaterial(), nullptr);
}

TEST_F(MeshRendererTest, PrimitivesAndOwnMeshes) {
    auto& r = GameObject::Create("R").AddComponent<MeshRenderer>(PrimitiveType::Sphere);
    PrimitiveType type{};
    ASSERT_TRUE(r.primitive(&type));
    EXPECT_EQ(type, PrimitiveType::Sphere);
    // A mesh of its own ends the primitive state. The query also takes null when only the yes or
    // no matters.
    r.SetMesh(std::make_shared<const Mesh>(Mesh::Capsule(0.2f, 1.0f)));
    EXPECT_FALSE(r.primitive(nullptr));
    Mesh broken;
    broken.vertices = {{0, 0, 0}};
    broken.normals = {{0, 1, 0}};
    broken.uv = {{0, 0}};
    // With a single vertex only index 0 is valid, so the 1 is out of range. The refused mesh
    // leaves the capsule set before it in place.
    broken.triangles = {0, 0, 1};
    r.SetMesh(std::make_shared<const Mesh>(broken)); // refused with an error line
    EXPECT_EQ(r.mesh()->name, "Capsule");
}

TEST_F(MeshRendererTest, PrimitiveMeshesHaveTheirSizesAndFaceOutward) {
    struct Case {
        PrimitiveType type;
        Vector3 extents;
    };
    // Extents are half sizes: the capsule and cylinder are 2 high and 1 wide, the plane is 10 x 10
    // and flat in y, the quad flat in z.
    for (const Case& c :
         {Case{PrimitiveType::Cube, {0.5f, 0.5f, 0.5f}}, Case{PrimitiveType::Sphere, {0.5f, 0.5f, 0.5f}},
          Case{PrimitiveType::Capsule, {0.5f, 1, 0.5f}}, Case{PrimitiveType::Cylinder, {0.5f, 1, 0.5f}},
          Case{PrimitiveType::Plane, {5, 0, 5}}, Case{PrimitiveType::Quad, {0.5f, 0.5f, 0}}}) {
        SCOPED_TRACE(ToString(c.type));
        const Mesh& m = *Mesh::Primitive(c.type);
        ASSERT_TRUE(m.Valid());
        const Bounds b = m.bounds();
        EXPECT_TRUE(Approximately(b.center, Vector3(0, 0, 0)));
        EXPECT_NEAR(b.extents.x, c.extents.x, 1e-4);
        EXPECT_NEAR(b.extents.y, c.extents.y, 1e-4);
        EXPECT_NEAR(b.extents.z, c.extents.z, 1e-4);
        // Counts the triangles whose winding agrees with their stored normals, out of those large
        // enough to judge.
        int facing = 0, total = 0;
        for (std::size_t t = 0; t < m.triangles.size(); t += 3) {
            const Vector3 a = m.vertices[m.triangles[t]], p = m.vertices[m.triangles[t + 1]],
                          q = m.vertices[m.triangles[t + 2]];
            const Vector3 n = Cross(p - a, q - a);
            // A triangle with almost no area has a cross product too small to give a reliable
            // direction.
            if (SqrMagnitude(n) < 1e-12f) continue; // the poles' slivers
            ++total;
            // Clockwise seen from the front: the plain cross product points out of the surface.
            facing += Dot(n, m.normals[m.triangles[t]] + m.normals[m.triangles[t + 1]] +
                                 m.normals[m.triangles[t + 2]]) > 0;
        }
        // Without this, a mesh whose triangles were all skipped would pass the next check as 0 ==
        // 0.
        EXPECT_GT(total, 0);
        EXPECT_EQ(facing, total);
    }
}

TEST_F(MeshRendererTest, LightShinesAlongItsForwardAndTheLatestEnabledIsMain) {
    EXPECT_EQ(Light::main(), nullptr);
    auto& sun = GameObject::Create("Sun").AddComponent<Light>();
    // Forward is +z at rest; a quarter turn about x tips it straight down.
    sun.transform().SetRotation(Euler(90, 0, 0));
    EXPECT_TRUE(Approximately(sun.direction(), Vector3(0, -1, 0)));
    auto& other = GameObject::Create("Other").AddComponent<Light>();
    EXPECT_EQ(Light::main(), &other);
    other.SetEnabled(false);
    EXPECT_EQ(Light::main(), &sun);
    RenderSettings::current().fog = false;
    // The reset drops the lights as well as the settings, so sun and other are dangling from here
    // on.
    Engine::Reset();
    EXPECT_TRUE(RenderSettings::current().fog);
    EXPECT_EQ(Light::main(), nullptr);
}

} // namespace
} // namespace tumblix::testing
