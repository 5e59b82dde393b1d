// Triangle meshes: positions, normals and texture coordinates with an index list, and the built-in
// primitives at the engine's sizes (cube of side 1, sphere of diameter 1, capsule and cylinder 2 high and
// 1 wide along y, plane 10 x 10 facing up, quad 1 x 1 facing -z), all centred on the origin.
#pragma once

#include "engine/core/PrimitiveType.h"
#include "engine/math/Types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tumblix {

struct Bounds {
    Vector3 center{0, 0, 0};
    Vector3 extents{0, 0, 0}; // half the size
};

struct Mesh {
    std::string name;
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;         // one per vertex, unit length
    std::vector<Vector2> uv;              // one per vertex
    std::vector<std::uint32_t> triangles; // three indices per triangle, clockwise seen from the front

    Bounds bounds() const;
    // Every index in range and the attribute lists as long as the vertex list.
    bool Valid() const;

    // Shared, immutable unit primitives.
    static std::shared_ptr<const Mesh> Primitive(PrimitiveType type);
    static Mesh Cube(const Vector3& size);
    static Mesh Sphere(float radius, int segments = 24, int rings = 12);
    // height is the whole length, caps included (at least 2 * radius).
    static Mesh Capsule(float radius, float height, int segments = 24, int capRings = 6);
    static Mesh Cylinder(float radius, float height, int segments = 24);
    static Mesh Plane(float size);
    static Mesh Quad(float size);
};

} // namespace tumblix
