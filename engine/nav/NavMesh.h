// The navigation mesh: built with Recast from a map's static colliders, queried with Detour.
#pragma once

#include "engine/core/Component.h"
#include "engine/math/Types.h"

#include <cstdint>
#include <vector>

class dtNavMeshQuery;

namespace tumblix {

class GameObject;
class Scene;

// What the walking agents can do, in world units; the cell sizes set the mesh's resolution.
struct NavMeshBuildSettings {
    float agentRadius = 0.5f;
    float agentHeight = 2.0f;
    float agentMaxClimb = 0.4f; // step height
    float agentMaxSlope = 45;   // degrees
    float cellSize = 0.2f;
    float cellHeight = 0.1f;
    float minRegionSize = 2;  // cells per side of the smallest island kept
    float maxEdgeLength = 12; // world units
};

class NavMesh {
public:
    // From the enabled static colliders (boxes and meshes, not triggers) of the loaded scenes, of one scene,
    // or under one object. Replaces the previous mesh; false (and an error line) if nothing walkable came
    // out.
    static bool Build(const NavMeshBuildSettings& settings = {});
    static bool Build(const Scene& scene, const NavMeshBuildSettings& settings = {});
    static bool Build(const GameObject& root, const NavMeshBuildSettings& settings = {});
    static bool BuildFromTriangles(const std::vector<Vector3>& vertices, const std::vector<int>& indices,
                                   const NavMeshBuildSettings& settings = {});
    static void Clear();
    static bool available();
    // Raised after a build or a clear.
    static std::uint64_t version();

    // The nearest point on the mesh within maxDistance.
    static bool SamplePosition(const Vector3& point, Vector3& onMesh, float maxDistance = 2);
    // Corner points of the shortest path on the mesh, start and end included. A destination off the mesh or
    // out of reach ends at the nearest reachable point (partial is then true).
    static bool CalculatePath(const Vector3& from, const Vector3& to, std::vector<Vector3>& corners,
                              bool* partial = nullptr);

    // The Detour query object, for engine modules with needs of their own; none without a mesh.
    static dtNavMeshQuery* query();
};

// Builds the mesh from its scene when the scene's objects are created (placed in map scenes).
class NavMeshSurface : public Component {
public:
    NavMeshBuildSettings settings;
    // Only the colliders under this object, instead of the whole scene.
    bool collectChildrenOnly = false;
    void Awake() override;
    std::string TypeName() const override { return "NavMeshSurface"; }
};

} // namespace tumblix
