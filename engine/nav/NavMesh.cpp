// Recast build of one single-tile Detour mesh from static collider geometry, and the path queries on it.
#include "engine/nav/NavMesh.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace tumblix {

namespace {

// Gathers static box and mesh colliders as world-space triangles, runs them through Recast's
// stages into polygons, and wraps these in a Detour mesh with a query object. The Build overloads
// differ only in what they collect, and all end in BuildGeometry, which drops the old mesh before
// it starts. The result lives in one shared State, which SamplePosition and CalculatePath read.
// Its version goes up with each BuildGeometry call and each Clear, so holders of the query or of
// polygon references can tell that theirs are stale.
constexpr int kMaxPathPolys = 512;
// When a search uses up these nodes, Detour returns the route to the best polygon reached so far,
// which CalculatePath reports as partial.
constexpr int kMaxQueryNodes = 4096;
// A single tile: the grid is coarsened rather than let a huge map exhaust memory.
constexpr long kMaxCells = 4'000'000;

struct MeshDeleter {
    void operator()(dtNavMesh* m) const { dtFreeNavMesh(m); }
};
struct QueryDeleter {
    void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
};

// The query keeps a raw pointer to the mesh, so the two are set and cleared together. Members are
// destroyed in reverse order, the query before the mesh.
struct State {
    std::unique_ptr<dtNavMesh, MeshDeleter> mesh;
    std::unique_ptr<dtNavMeshQuery, QueryDeleter> query;
    std::uint64_t version = 0;
    bool resetHooked = false;
};

// The reset hook is added on first use. The flag is set before the hook goes in, because Clear
// itself comes back through S().
State& S() {
    static State s;
    if (!s.resetHooked) {
        s.resetHooked = true;
        Engine::onReset().Add([] { NavMesh::Clear(); });
    }
    return s;
}

struct Geometry {
    std::vector<float> verts;
    std::vector<int> tris;
    void Add(const Vector3& v) {
        verts.push_back(v.x);
        verts.push_back(v.y);
        verts.push_back(v.z);
    }
    int count() const { return static_cast<int>(verts.size() / 3); }
    Vector3 At(int i) const { return Vector3(verts[3 * i], verts[3 * i + 1], verts[3 * i + 2]); }
    // Recast reads a triangle as walkable when (b - a) x (c - a) points up: flip those facing `outward`'s
    // way.
    void Tri(int a, int b, int c, const Vector3& outward) {
        const Vector3 n = glm::cross(At(b) - At(a), At(c) - At(a));
        if (glm::dot(n, outward) < 0) std::swap(b, c);
        tris.insert(tris.end(), {a, b, c});
    }
};

// Bit 0 of a corner's index picks the side in x, bit 1 in y and bit 2 in z. The corners are
// transformed one by one, so the box's rotation is already in the vertices.
void AddBox(Geometry& g, const BoxCollider& box) {
    const Transform& t = box.transform();
    const Vector3 h = box.size() * 0.5f, c = box.center();
    const int base = g.count();
    for (int i = 0; i < 8; ++i)
        g.Add(t.TransformPoint(c + Vector3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z)));
    const Vector3 centre = t.TransformPoint(c);
    // Faces as corner bit patterns: the axis bit fixed, the other two walking round.
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side) {
            // For axis 0 and side 1, fixed is 1, u is 2 and v is 4, giving corners 1, 3, 7, 5: the
            // +x face in order round its edge. Corners 0 and 2 of the list are diagonal, so their
            // midpoint is the face's centre and the direction from the box's centre to it points
            // outward.
            const int fixed = side ? 1 << axis : 0;
            const int u = 1 << ((axis + 1) % 3), v = 1 << ((axis + 2) % 3);
            const int q[4] = {fixed, fixed | u, fixed | u | v, fixed | v};
            const Vector3 mid = (g.At(base + q[0]) + g.At(base + q[2])) * 0.5f;
            g.Tri(base + q[0], base + q[1], base + q[2], mid - centre);
            g.Tri(base + q[0], base + q[2], base + q[3], mid - centre);
        }
}

void AddMesh(Geometry& g, const MeshCollider& mesh) {
    const Transform& t = mesh.transform();
    // The mesh's indices count from its own first vertex, so they are shifted past the vertices
    // already gathered.
    const int base = g.count();
    for (const Vector3& v : mesh.vertices())
        g.Add(t.TransformPoint(v));
    const auto& idx = mesh.indices();
    // A mesh's winding is not known: every triangle is taken as facing up.
    for (std::size_t i = 0; i + 2 < idx.size(); i += 3)
        g.Tri(base + idx[i], base + idx[i + 1], base + idx[i + 2], Vector3(0, 1, 0));
}

void Collect(Geometry& g, const GameObject& root) {
    for (Collider* c : root.GetComponentsInChildren<Collider>()) {
        // A collider with a Rigidbody on it or above it may move, so it stays out of the static
        // mesh, kinematic platforms included. Shapes other than boxes and meshes add nothing.
        if (!c->enabled() || c->isTrigger() || c->GetComponentInParent<Rigidbody>()) continue;
        if (auto* box = dynamic_cast<BoxCollider*>(c))
            AddBox(g, *box);
        else if (auto* mesh = dynamic_cast<MeshCollider*>(c))
            AddMesh(g, *mesh);
    }
}

// Frees a Recast object on whichever return leaves BuildGeometry, so the failure paths need no
// cleanup of their own.
template <class T, void (*Free)(T*)> struct Owned {
    T* p;
    explicit Owned(T* x) : p(x) {}
    ~Owned() { Free(p); }
    T& operator*() const { return *p; }
    T* operator->() const { return p; }
};

bool Fail(const std::string& why) {
    Debug::LogError("NavMesh: " + why);
    return false;
}

bool BuildGeometry(const Geometry& g, const NavMeshBuildSettings& s) {
    State& st = S();
    // The old mesh goes before the input is checked: a failed build leaves no mesh at all, and the
    // version has still changed.
    st.mesh.reset();
    st.query.reset();
    ++st.version;
    if (g.tris.empty()) return Fail("no static box or mesh colliders to build from");
    // The negated comparisons also refuse NaN. A radius of zero is allowed and simply erodes
    // nothing.
    if (!(s.cellSize > 0) || !(s.cellHeight > 0) || !(s.agentHeight > 0) || s.agentRadius < 0)
        return Fail("cell sizes and agent height must be positive");

    rcContext ctx(false);
    rcConfig cfg{};
    const int nv = g.count(), nt = static_cast<int>(g.tris.size() / 3);
    rcCalcBounds(g.verts.data(), nv, cfg.bmin, cfg.bmax);
    // Headroom for an agent standing on the highest surface.
    cfg.bmax[1] += s.agentHeight;
    cfg.cs = s.cellSize;
    const float spanX = cfg.bmax[0] - cfg.bmin[0], spanZ = cfg.bmax[2] - cfg.bmin[2];
    // Doubling the cell size cuts the cell count to about a quarter. A map 1000 by 1000 at 0.2 has
    // 5001 x 5001 cells, at 0.4 still 2501 x 2501, and stops at 0.8 with 1251 x 1251. The settings
    // derived from cfg.cs must therefore come after this loop.
    while (static_cast<long>(spanX / cfg.cs + 1) * static_cast<long>(spanZ / cfg.cs + 1) > kMaxCells)
        cfg.cs *= 2;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentMaxSlope;
    // World units become whole cells, rounded to the cautious side: height and radius up, climb
    // down. With the defaults, height is 20 cells, climb 4, and radius 0.5 / 0.2 = 2.5 becomes 3.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(s.maxEdgeLength / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    // The setting is a side length and Recast wants an area: 2 gives 4 cells.
    cfg.minRegionArea = static_cast<int>(s.minRegionSize * s.minRegionSize);
    cfg.mergeRegionArea = 400;
    cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    cfg.detailSampleDist = cfg.cs * 6;
    cfg.detailSampleMaxError = cfg.ch;
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);

    Owned<rcHeightfield, rcFreeHeightField> hf(rcAllocHeightfield());
    if (!rcCreateHeightfield(&ctx, *hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return Fail("could not allocate the height field");
    // Zero means not walkable; the marking call only changes triangles that are flat enough, so
    // the array must start out zeroed.
    std::vector<unsigned char> areas(static_cast<std::size_t>(nt), 0);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, g.verts.data(), nv, g.tris.data(), nt,
                            areas.data());
    if (!rcRasterizeTriangles(&ctx, g.verts.data(), nv, g.tris.data(), areas.data(), nt, *hf,
                              cfg.walkableClimb))
        return Fail("could not rasterize the geometry");
    // This filter can make spans walkable again, such as a low kerb, so it runs before the two
    // that take walkability away.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *hf);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *hf);

    Owned<rcCompactHeightfield, rcFreeCompactHeightfield> chf(rcAllocCompactHeightfield());
    // Eroding by the agent's radius lets paths treat the agent as a point. It must come before the
    // regions are formed, and the regions need the distance field.
    if (!rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf, *chf) ||
        !rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf) || !rcBuildDistanceField(&ctx, *chf) ||
        !rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea))
        return Fail("could not build the walkable regions");
    Owned<rcContourSet, rcFreeContourSet> cset(rcAllocContourSet());
    if (!rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset))
        return Fail("could not build the contours");
    Owned<rcPolyMesh, rcFreePolyMesh> pmesh(rcAllocPolyMesh());
    if (!rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh))
        return Fail("could not build the polygons");
    Owned<rcPolyMeshDetail, rcFreePolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
    if (!rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
        return Fail("could not build the detail mesh");
    if (pmesh->npolys == 0) return Fail("nothing walkable in the geometry");

    // Detour's default filter skips polygons whose flags are zero, so without this step the
    // queries would find nothing.
    for (int i = 0; i < pmesh->npolys; ++i)
        pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? 1 : 0;
    dtNavMeshCreateParams params{};
    params.verts = pmesh->verts;
    params.vertCount = pmesh->nverts;
    params.polys = pmesh->polys;
    params.polyAreas = pmesh->areas;
    params.polyFlags = pmesh->flags;
    params.polyCount = pmesh->npolys;
    params.nvp = pmesh->nvp;
    params.detailMeshes = dmesh->meshes;
    params.detailVerts = dmesh->verts;
    params.detailVertsCount = dmesh->nverts;
    params.detailTris = dmesh->tris;
    params.detailTriCount = dmesh->ntris;
    // Detour takes these three in world units, unlike the cell counts in cfg.
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentMaxClimb;
    rcVcopy(params.bmin, pmesh->bmin);
    rcVcopy(params.bmax, pmesh->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&params, &data, &size)) return Fail("Detour refused the polygon mesh");
    std::unique_ptr<dtNavMesh, MeshDeleter> mesh(dtAllocNavMesh());
    // Once init succeeds the mesh owns the data and frees it with the tile; on failure it still
    // belongs to this function.
    if (dtStatusFailed(mesh->init(data, size, DT_TILE_FREE_DATA))) {
        dtFree(data);
        return Fail("could not initialise the Detour mesh");
    }
    std::unique_ptr<dtNavMeshQuery, QueryDeleter> query(dtAllocNavMeshQuery());
    if (dtStatusFailed(query->init(mesh.get(), kMaxQueryNodes)))
        return Fail("could not initialise the query");
    // Published only when both are ready, so available() does not report a half-built mesh. Moving
    // the pointers leaves the mesh at the address the query holds.
    st.mesh = std::move(mesh);
    st.query = std::move(query);
    return true;
}

bool Nearest(const Vector3& p, const float* extents, dtPolyRef& ref, float* out) {
    dtQueryFilter filter;
    const float pos[3] = {p.x, p.y, p.z};
    ref = 0;
    // Detour reports success even when no polygon lies in the search box, leaving ref at 0, so ref
    // is tested too. `out` is meaningful only when this returns true.
    return S().query && dtStatusSucceed(S().query->findNearestPoly(pos, extents, &filter, &ref, out)) && ref;
}

} // namespace

bool NavMesh::Build(const NavMeshBuildSettings& settings) {
    Geometry g;
    for (Scene* scene : SceneManager::LoadedScenes())
        for (GameObject* root : scene->GetRootGameObjects())
            Collect(g, *root);
    return BuildGeometry(g, settings);
}

bool NavMesh::Build(const Scene& scene, const NavMeshBuildSettings& settings) {
    Geometry g;
    for (GameObject* root : scene.GetRootGameObjects())
        Collect(g, *root);
    return BuildGeometry(g, settings);
}

bool NavMesh::Build(const GameObject& root, const NavMeshBuildSettings& settings) {
    Geometry g;
    Collect(g, root);
    return BuildGeometry(g, settings);
}

bool NavMesh::BuildFromTriangles(const std::vector<Vector3>& vertices, const std::vector<int>& indices,
                                 const NavMeshBuildSettings& settings) {
    Geometry g;
    for (const Vector3& v : vertices)
        g.Add(v);
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        // A bad index returns before BuildGeometry, so the previous mesh and version stay as they
        // were.
        for (std::size_t k = i; k < i + 3; ++k)
            if (indices[k] < 0 || indices[k] >= g.count()) return Fail("triangle index outside the vertices");
        g.Tri(indices[i], indices[i + 1], indices[i + 2], Vector3(0, 1, 0));
    }
    return BuildGeometry(g, settings);
}

void NavMesh::Clear() {
    State& s = S();
    s.query.reset();
    s.mesh.reset();
    ++s.version;
}

bool NavMesh::available() {
    return S().query != nullptr;
}
std::uint64_t NavMesh::version() {
    return S().version;
}
// The object belongs to the shared state and dies with the next build or clear; fetch it again
// when version() changes.
dtNavMeshQuery* NavMesh::query() {
    return S().query.get();
}

bool NavMesh::SamplePosition(const Vector3& point, Vector3& onMesh, float maxDistance) {
    const float ext[3] = {maxDistance, maxDistance, maxDistance};
    float out[3];
    dtPolyRef ref;
    if (!Nearest(point, ext, ref, out)) return false;
    const Vector3 p(out[0], out[1], out[2]);
    // The search area is a box, whose corners lie beyond maxDistance: with 2, an offset of (1.5,
    // 0, 1.5) is inside the box but about 2.12 away, and is refused.
    if (glm::length(p - point) > maxDistance) return false;
    onMesh = p;
    return true;
}

bool NavMesh::CalculatePath(const Vector3& from, const Vector3& to, std::vector<Vector3>& corners,
                            bool* partial) {
    corners.clear();
    if (partial) *partial = false;
    State& s = S();
    if (!s.query) return false;
    // Half-sizes of the search boxes. The start must be close to the mesh, while the destination
    // may be snapped from further off.
    const float nearExt[3] = {2, 4, 2}, farExt[3] = {10, 10, 10};
    float start[3], end[3];
    dtPolyRef startRef, endRef;
    if (!Nearest(from, nearExt, startRef, start) || !Nearest(to, farExt, endRef, end)) return false;
    dtQueryFilter filter;
    dtPolyRef polys[kMaxPathPolys];
    int n = 0;
    const dtStatus status =
        s.query->findPath(startRef, endRef, start, end, &filter, polys, &n, kMaxPathPolys);
    if (dtStatusFailed(status) || n == 0) return false;
    // The second test also catches a route too long for the polygon buffer, which stops short of
    // the destination.
    bool cut = (status & DT_PARTIAL_RESULT) || polys[n - 1] != endRef;
    // The end moves to the point of the last reached polygon nearest the destination, so the
    // corners lead there.
    if (cut) {
        float closest[3];
        if (dtStatusSucceed(s.query->closestPointOnPoly(polys[n - 1], end, closest, nullptr)))
            rcVcopy(end, closest);
    }
    float straight[3 * kMaxPathPolys];
    int count = 0;
    if (dtStatusFailed(s.query->findStraightPath(start, end, polys, n, straight, nullptr, nullptr, &count,
                                                 kMaxPathPolys)))
        return false;
    for (int i = 0; i < count; ++i)
        corners.emplace_back(straight[3 * i], straight[3 * i + 1], straight[3 * i + 2]);
    // A complete route still counts as partial when its end was snapped more than 0.5 from the
    // requested point, height included: 0.3 off is full, 3 off is partial.
    if (partial) *partial = cut || glm::length(Vector3(end[0], end[1], end[2]) - to) > 0.5f;
    return !corners.empty();
}

// There is one mesh for the whole program, so where several surfaces wake, the last build replaces
// the others. Colliders added afterwards are not in it until another build.
void NavMeshSurface::Awake() {
    if (collectChildrenOnly)
        NavMesh::Build(gameObject(), settings);
    else if (Scene* scene = gameObject().scene())
        NavMesh::Build(*scene, settings);
}

} // namespace tumblix
