/*
 * Builds the primitive meshes and checks and measures any mesh. Sphere and Capsule describe a
 * profile that Revolve sweeps about y, Cylinder closes such a sweep with two Discs, and the
 * flat-faced shapes are made of quads. The builders add vertices through AddVertex, which keeps
 * the three attribute lists equally long, as Valid() demands.
 */
#include "engine/render/Mesh.h"

#include "engine/math/Math.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tumblix {

Bounds Mesh::bounds() const {
    // The first vertex seeds both corners below, so an empty mesh must leave here, with a zero
    // box.
    if (vertices.empty()) return {};
    Vector3 lo = vertices[0], hi = vertices[0];
    for (const Vector3& v : vertices) {
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
    }
    return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

bool Mesh::Valid() const {
    // An empty mesh passes: its lists are all of length zero and there is no index to check.
    if (normals.size() != vertices.size() || uv.size() != vertices.size() || triangles.size() % 3 != 0)
        return false;
    return std::all_of(triangles.begin(), triangles.end(),
                       [&](std::uint32_t i) { return i < vertices.size(); });
}

namespace {
// Quads and strips are written with the engine's winding: clockwise seen from outside (left-handed).
void AddQuad(Mesh& m, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    // Splits the quad along the diagonal from a to c, so the corners must be given in order round
    // the edge, clockwise from the front.
    m.triangles.insert(m.triangles.end(), {a, b, c, a, c, d});
}

std::uint32_t AddVertex(Mesh& m, const Vector3& p, const Vector3& n, const Vector2& uv) {
    m.vertices.push_back(p);
    m.normals.push_back(n);
    m.uv.push_back(uv);
    return static_cast<std::uint32_t>(m.vertices.size() - 1);
}

// A surface of revolution about y from a profile of (radius, height, normal radial, normal y) rows.
struct ProfilePoint {
    // The normal parts nr and ny need not be of unit length, since Revolve normalises them; v is
    // the texture coordinate up the profile.
    float radius, y, nr, ny, v;
};
void Revolve(Mesh& m, const std::vector<ProfilePoint>& profile, int segments) {
    const auto base = static_cast<std::uint32_t>(m.vertices.size());
    // Each row has one vertex more than it has segments: the last repeats the first position but
    // with u at 1 instead of 0, so the texture does not run backwards across the seam. A cylinder
    // side of 24 segments thus has 2 rows of 25 vertices and 24 quads.
    const auto cols = static_cast<std::uint32_t>(segments + 1);
    for (const ProfilePoint& p : profile)
        for (int s = 0; s <= segments; ++s) {
            const float a = 2 * Mathf::PI * static_cast<float>(s) / static_cast<float>(segments);
            const float ca = std::cos(a), sa = std::sin(a);
            AddVertex(m, {p.radius * ca, p.y, p.radius * sa}, Normalized(Vector3(p.nr * ca, p.ny, p.nr * sa)),
                      {static_cast<float>(s) / static_cast<float>(segments), p.v});
        }
    // Written as r + 1 < size because size - 1 would wrap round for an empty profile.
    for (std::uint32_t r = 0; r + 1 < profile.size(); ++r)
        for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(segments); ++s) {
            const std::uint32_t i = base + r * cols + s;
            // Rows run bottom to top and columns counter-clockwise seen from above: this order faces out.
            AddQuad(m, i, i + cols, i + cols + 1, i + 1);
        }
}

// The rim gets vertices of its own, because a vertex holds one normal and here it must point along
// y, not outwards as on the side that Revolve makes.
void Disc(Mesh& m, float radius, float y, float ny, int segments) {
    const std::uint32_t centre = AddVertex(m, {0, y, 0}, {0, ny, 0}, {0.5f, 0.5f});
    const auto first = static_cast<std::uint32_t>(m.vertices.size());
    for (int s = 0; s <= segments; ++s) {
        const float a = 2 * Mathf::PI * static_cast<float>(s) / static_cast<float>(segments);
        AddVertex(m, {radius * std::cos(a), y, radius * std::sin(a)}, {0, ny, 0},
                  {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
    }
    for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(segments); ++s) {
        // The rim runs counter-clockwise seen from above, so the upward disc takes its points in
        // reverse to be clockwise from its front; the downward one is seen from below and takes
        // them as they come.
        if (ny > 0)
            m.triangles.insert(m.triangles.end(), {centre, first + s + 1, first + s});
        else
            m.triangles.insert(m.triangles.end(), {centre, first + s, first + s + 1});
    }
}
} // namespace

Mesh Mesh::Cube(const Vector3& size) {
    Mesh m;
    m.name = "Cube";
    const Vector3 h = size * 0.5f;
    const std::array<Vector3, 6> normals{Vector3(1, 0, 0),  Vector3(-1, 0, 0), Vector3(0, 1, 0),
                                         Vector3(0, -1, 0), Vector3(0, 0, 1),  Vector3(0, 0, -1)};
    for (const Vector3& n : normals) {
        // Two axes in the face's plane with u x v = n: a, b, c, d then run clockwise seen from outside.
        const Vector3 u = std::abs(n.y) > 0.5f ? Vector3(1, 0, 0) : Vector3(0, 1, 0);
        // u must not be parallel to n, hence the other choice for the top and bottom faces. For
        // the top, n = (0, 1, 0) and u = (1, 0, 0) give v = (0, 0, -1), and with size (2, 4, 6)
        // corner a lies at (-1, 2, 3).
        const Vector3 v = Cross(n, u);
        const std::uint32_t a = AddVertex(m, (n - u - v) * h, n, {0, 0});
        const std::uint32_t b = AddVertex(m, (n + u - v) * h, n, {1, 0});
        const std::uint32_t c = AddVertex(m, (n + u + v) * h, n, {1, 1});
        const std::uint32_t d = AddVertex(m, (n - u + v) * h, n, {0, 1});
        AddQuad(m, a, b, c, d);
    }
    return m;
}

Mesh Mesh::Sphere(float radius, int segments, int rings) {
    Mesh m;
    m.name = "Sphere";
    std::vector<ProfilePoint> profile;
    for (int r = 0; r <= rings; ++r) {
        // Rows go from the bottom pole to the top, the order Revolve needs to face outwards. With
        // 12 rings, row 6 has t = 0 and is the equator; at the poles the radius shrinks to about
        // zero, so a whole row gathers in one point.
        const float t =
            Mathf::PI * (static_cast<float>(r) / static_cast<float>(rings) - 0.5f); // -pi/2 .. pi/2
        profile.push_back({radius * std::cos(t), radius * std::sin(t), std::cos(t), std::sin(t),
                           static_cast<float>(r) / static_cast<float>(rings)});
    }
    Revolve(m, profile, segments);
    return m;
}

Mesh Mesh::Capsule(float radius, float height, int segments, int capRings) {
    Mesh m;
    m.name = "Capsule";
    // A height below the diameter leaves no straight part, and the result is a sphere.
    const float half = std::max(height * 0.5f - radius, 0.0f); // half the straight part
    const float total = 2 * (half + radius);
    std::vector<ProfilePoint> profile;
    auto add = [&](float t, float yOffset) {
        const float y = radius * std::sin(t) + yOffset;
        // v follows the height, so the texture is spread evenly over caps and side: with radius
        // 0.5 and height 2, half is 0.5, total is 2 and y = -0.5 gives 0.25.
        profile.push_back({radius * std::cos(t), y, std::cos(t), std::sin(t), (y + half + radius) / total});
    };
    // The equator is written twice, ending the lower cap and starting the upper one; the strip
    // Revolve puts between those two rows is the straight side.
    for (int r = 0; r <= capRings; ++r)
        add(Mathf::PI * 0.5f * (static_cast<float>(r) / static_cast<float>(capRings) - 1), -half);
    for (int r = 0; r <= capRings; ++r)
        add(Mathf::PI * 0.5f * static_cast<float>(r) / static_cast<float>(capRings), half);
    Revolve(m, profile, segments);
    return m;
}

Mesh Mesh::Cylinder(float radius, float height, int segments) {
    Mesh m;
    m.name = "Cylinder";
    const float h = height * 0.5f;
    // Both rows have level normals, which shades the side as round and leaves the edges to the
    // discs sharp.
    Revolve(m, {{radius, -h, 1, 0, 0}, {radius, h, 1, 0, 1}}, segments);
    Disc(m, radius, h, 1, segments);
    Disc(m, radius, -h, -1, segments);
    return m;
}

Mesh Mesh::Plane(float size) {
    Mesh m;
    m.name = "Plane";
    const float h = size * 0.5f;
    const Vector3 up(0, 1, 0);
    // From above, with x to the right and z up the page, the corners run bottom left, top left,
    // top right, bottom right: clockwise, so the front faces up.
    const std::uint32_t a = AddVertex(m, {-h, 0, -h}, up, {0, 0});
    const std::uint32_t b = AddVertex(m, {-h, 0, h}, up, {0, 1});
    const std::uint32_t c = AddVertex(m, {h, 0, h}, up, {1, 1});
    const std::uint32_t d = AddVertex(m, {h, 0, -h}, up, {1, 0});
    AddQuad(m, a, b, c, d);
    return m;
}

Mesh Mesh::Quad(float size) {
    Mesh m;
    m.name = "Quad";
    const float h = size * 0.5f;
    const Vector3 back(0, 0, -1);
    // The same clockwise order as seen by a viewer on the -z side looking along +z, who also sees
    // the texture upright.
    const std::uint32_t a = AddVertex(m, {-h, -h, 0}, back, {0, 0});
    const std::uint32_t b = AddVertex(m, {-h, h, 0}, back, {0, 1});
    const std::uint32_t c = AddVertex(m, {h, h, 0}, back, {1, 1});
    const std::uint32_t d = AddVertex(m, {h, -h, 0}, back, {1, 0});
    AddQuad(m, a, b, c, d);
    return m;
}

// The meshes are built on the first call and shared from then on. A type yields the same pointer
// each time, which MeshRenderer::primitive relies on.
std::shared_ptr<const Mesh> Mesh::Primitive(PrimitiveType type) {
    // In the enum's order.
    static const std::array<std::shared_ptr<const Mesh>, kPrimitiveTypeCount> meshes{
        std::make_shared<const Mesh>(Sphere(0.5f)),      std::make_shared<const Mesh>(Capsule(0.5f, 2)),
        std::make_shared<const Mesh>(Cylinder(0.5f, 2)), std::make_shared<const Mesh>(Cube({1, 1, 1})),
        std::make_shared<const Mesh>(Plane(10)),         std::make_shared<const Mesh>(Quad(1))};
    // The enum value is the index and is not checked, so a new primitive type needs its entry at
    // the matching place.
    return meshes[static_cast<std::size_t>(type)];
}

} // namespace tumblix
