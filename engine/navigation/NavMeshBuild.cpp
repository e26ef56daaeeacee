#include "engine/navigation/NavMeshBundle.h"

#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace eng {

namespace {

// [Units: m] Polygon edges longer than this are split, so long corridors keep vertices
// the crowd can steer along.
constexpr float kMaxEdgeLength = 12.0f;
// [Units: voxels] How far a simplified contour may stray from the voxel outline.
constexpr float kMaxSimplificationError = 1.3f;
// [Units: m^2] Walkable islands smaller than this are dropped: nothing of the park stands
// on less ground than a bench.
constexpr float kMinRegionArea = 1.0f;
// [Units: m^2] Regions smaller than this merge into a neighbour, for fewer, larger polygons.
constexpr float kMergeRegionArea = 16.0f;
// Detour's polygons may have at most this many corners.
constexpr int kVertsPerPoly = 6;
// [Units: cells] The detail mesh samples heights this many cells apart; the park's ground is
// nearly flat, so coarse sampling loses nothing.
constexpr float kDetailSampleCells = 6.0f;
// [Units: cells] A park of up to 100 x 100 m at the default 0.2 m cell is 500 x 500 cells; a
// level that asks for more than this many cells gets coarser cells rather than a build that
// takes seconds or exhausts Detour's 16-bit vertex indices.
constexpr double kMaxGridCells = 2048.0 * 2048.0;
// [Units: m] The widest span a build takes on any axis: twice the level format's largest
// coordinate. Shapes past it (a collider scaled to 1e30, or to infinity) would turn the grid
// size into a number no int holds; such geometry builds no mesh at all.
constexpr float kMaxBuildSpan = 200000.0f;
// [Units: cells] Far above float error in a height, far below anything a level means.
constexpr float kGridFloorLift = 1e-3f;

// Each stage allocates and frees its own Recast object; this keeps that in one place.
template <class T, void (*Free)(T*)>
struct Owned {
    T* p;
    explicit Owned(T* ptr) : p(ptr) {}
    ~Owned() { if (p) Free(p); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    T& operator*() const { return *p; }
};

bool Cancelled(const std::atomic<bool>* cancel) { return cancel && cancel->load(std::memory_order_relaxed); }

}  // namespace

NavMeshBundle::~NavMeshBundle() {
    DropCrowd();
    if (query) dtFreeNavMeshQuery(query);
    if (mesh) dtFreeNavMesh(mesh);
}

void NavMeshBundle::DropCrowd() {
    if (crowd) dtFreeCrowd(crowd);
    crowd = nullptr;
    crowdCapacity = 0;
}

bool MakeCrowd(NavMeshBundle& bundle, CrowdSize size) {
    bundle.DropCrowd();
    if (!bundle.mesh || size.capacity <= 0) return false;
    dtCrowd* crowd = dtAllocCrowd();
    if (!crowd || !crowd->init(size.capacity, size.maxAgentRadius, bundle.mesh)) {
        if (crowd) dtFreeCrowd(crowd);
        return false;
    }
    // Avoidance presets by quality (the agent's `avoidance` picks one): more sampling
    // rings and depth find smoother ways past other agents at a higher cost per agent.
    struct Preset { unsigned char divs, rings, depth; };
    const Preset presets[] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}};
    for (int i = 0; i < 3; ++i) {
        dtObstacleAvoidanceParams p{};
        p.velBias = 0.4f;
        p.weightDesVel = 2.0f;
        p.weightCurVel = 0.75f;
        p.weightSide = 0.75f;
        p.weightToi = 2.5f;
        p.horizTime = 2.5f;
        p.gridSize = 33;
        p.adaptiveDivs = presets[i].divs;
        p.adaptiveRings = presets[i].rings;
        p.adaptiveDepth = presets[i].depth;
        crowd->setObstacleAvoidanceParams(i, &p);
    }
    *crowd->getEditableFilter(0) = bundle.filter;
    bundle.crowd = crowd;
    bundle.crowdCapacity = size.capacity;
    bundle.crowdMaxRadius = size.maxAgentRadius;
    return true;
}

std::unique_ptr<NavMeshBundle> BuildNavMesh(const NavGeometry& geometry, const NavBuildSettings& settings,
                                             CrowdSize crowdSize, const std::atomic<bool>* cancel) {
    const auto start = std::chrono::steady_clock::now();
    if (geometry.empty()) return nullptr;

    rcContext ctx(false);
    rcConfig cfg{};
    cfg.cs = std::max(settings.cellSize, 0.01f);
    cfg.ch = std::max(settings.cellHeight, 0.01f);
    cfg.walkableSlopeAngle = std::clamp(settings.agentMaxSlope, 0.0f, 89.0f);

    const float* verts = &geometry.vertices[0].x;
    const int nverts = static_cast<int>(geometry.vertices.size());
    rcCalcBounds(verts, nverts, cfg.bmin, cfg.bmax);
    for (int axis = 0; axis < 3; ++axis)
        if (!std::isfinite(cfg.bmin[axis]) || !std::isfinite(cfg.bmax[axis]) || cfg.bmax[axis] - cfg.bmin[axis] > kMaxBuildSpan)
            return nullptr;
    // Aligning the floor of the grid to whole cells keeps ground at a whole-cell height
    // (0 in every park) exactly where it is: voxel tops round up, and without the small
    // lift of the floor float error would round a whole-cell top up by one more cell.
    cfg.bmin[1] = std::floor(cfg.bmin[1] / cfg.ch) * cfg.ch - cfg.ch + cfg.ch * kGridFloorLift;
    cfg.bmax[1] += cfg.ch;
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    const double cells = static_cast<double>(cfg.width) * cfg.height;
    if (cells > kMaxGridCells) {
        cfg.cs *= static_cast<float>(std::sqrt(cells / kMaxGridCells));
        rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    }
    cfg.walkableHeight = std::max(3, static_cast<int>(std::ceil(settings.agentHeight / cfg.ch)));
    cfg.walkableClimb = std::max(0, static_cast<int>(std::floor(settings.agentMaxClimb / cfg.ch)));
    cfg.walkableRadius = std::max(0, static_cast<int>(std::ceil(settings.agentRadius / cfg.cs)));
    cfg.maxEdgeLen = static_cast<int>(kMaxEdgeLength / cfg.cs);
    cfg.maxSimplificationError = kMaxSimplificationError;
    cfg.minRegionArea = static_cast<int>(kMinRegionArea / (cfg.cs * cfg.cs));
    cfg.mergeRegionArea = static_cast<int>(kMergeRegionArea / (cfg.cs * cfg.cs));
    cfg.maxVertsPerPoly = kVertsPerPoly;
    cfg.detailSampleDist = cfg.cs * kDetailSampleCells;
    cfg.detailSampleMaxError = cfg.ch;

    // Areas per triangle: ground is walkable where it is not too steep, obstacles never.
    const int ntris = static_cast<int>(geometry.triangleCount());
    const float minUp = std::cos(cfg.walkableSlopeAngle * 3.14159265f / 180.0f);
    std::vector<int> groundTris, obstacleTris;
    std::vector<unsigned char> groundAreas, obstacleAreas;
    for (int i = 0; i < ntris; ++i) {
        const int* t = &geometry.indices[3 * i];
        if (geometry.obstacle[i]) {
            obstacleTris.insert(obstacleTris.end(), t, t + 3);
            obstacleAreas.push_back(RC_NULL_AREA);
            continue;
        }
        const Vec3& a = geometry.vertices[t[0]];
        const Vec3 n = glm::cross(geometry.vertices[t[1]] - a, geometry.vertices[t[2]] - a);
        const float len = glm::length(n);
        groundTris.insert(groundTris.end(), t, t + 3);
        groundAreas.push_back(len > 0 && n.y / len >= minUp ? RC_WALKABLE_AREA : RC_NULL_AREA);
    }

    Owned<rcHeightfield, rcFreeHeightField> solid(rcAllocHeightfield());
    if (!solid.p || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return nullptr;
    // Ground first, obstacles after: where spans merge, the one added last decides a tie of
    // heights, and an obstacle must never leave the ground under it walkable.
    if (!groundAreas.empty() &&
        !rcRasterizeTriangles(&ctx, verts, nverts, groundTris.data(), groundAreas.data(),
                              static_cast<int>(groundAreas.size()), *solid, cfg.walkableClimb))
        return nullptr;
    if (!obstacleAreas.empty() &&
        !rcRasterizeTriangles(&ctx, verts, nverts, obstacleTris.data(), obstacleAreas.data(),
                              static_cast<int>(obstacleAreas.size()), *solid, 0))
        return nullptr;
    if (Cancelled(cancel)) return nullptr;

    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    Owned<rcCompactHeightfield, rcFreeCompactHeightfield> chf(rcAllocCompactHeightfield());
    if (!chf.p || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
        return nullptr;
    // Blank obstacle footprints before the erosion, so agents keep their radius from them too.
    // The range reaches down by a climb so an obstacle resting on the ground covers it, and
    // up by a cell so ground level with a flat obstacle's top (rounded up) is covered too.
    const float climb = static_cast<float>(cfg.walkableClimb) * cfg.ch;
    std::vector<float> outline;
    for (const NavVolume& v : geometry.volumes) {
        outline.clear();
        for (const Vec2& p : v.outline) outline.insert(outline.end(), {p.x, v.minY, p.y});
        rcMarkConvexPolyArea(&ctx, outline.data(), static_cast<int>(v.outline.size()), v.minY - climb - cfg.ch,
                             v.maxY + cfg.ch, RC_NULL_AREA, *chf);
    }
    // Roads only re-mark ground that is already walkable (null spans stay null), so a road
    // strip laid over a fence or off the ground walks nowhere new.
    for (const NavAreaMark& road : geometry.roads) {
        outline.clear();
        for (const Vec2& p : road.outline) outline.insert(outline.end(), {p.x, road.minY, p.y});
        rcMarkConvexPolyArea(&ctx, outline.data(), static_cast<int>(road.outline.size()), road.minY - climb - cfg.ch,
                             road.maxY + cfg.ch, kNavRoadArea, *chf);
    }
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return nullptr;
    if (Cancelled(cancel)) return nullptr;

    if (!rcBuildDistanceField(&ctx, *chf)) return nullptr;
    if (!rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) return nullptr;
    if (Cancelled(cancel)) return nullptr;

    Owned<rcContourSet, rcFreeContourSet> cset(rcAllocContourSet());
    if (!cset.p || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset)) return nullptr;
    if (cset.p->nconts == 0) return nullptr;
    Owned<rcPolyMesh, rcFreePolyMesh> pmesh(rcAllocPolyMesh());
    if (!pmesh.p || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) return nullptr;
    Owned<rcPolyMeshDetail, rcFreePolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
    if (!dmesh.p || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
        return nullptr;
    if (Cancelled(cancel) || pmesh.p->npolys == 0) return nullptr;

    for (int i = 0; i < pmesh.p->npolys; ++i) pmesh.p->flags[i] = pmesh.p->areas[i] != RC_NULL_AREA ? kNavWalkFlag : 0;

    dtNavMeshCreateParams params{};
    params.verts = pmesh.p->verts;
    params.vertCount = pmesh.p->nverts;
    params.polys = pmesh.p->polys;
    params.polyAreas = pmesh.p->areas;
    params.polyFlags = pmesh.p->flags;
    params.polyCount = pmesh.p->npolys;
    params.nvp = pmesh.p->nvp;
    params.detailMeshes = dmesh.p->meshes;
    params.detailVerts = dmesh.p->verts;
    params.detailVertsCount = dmesh.p->nverts;
    params.detailTris = dmesh.p->tris;
    params.detailTriCount = dmesh.p->ntris;
    params.walkableHeight = settings.agentHeight;
    params.walkableRadius = settings.agentRadius;
    params.walkableClimb = settings.agentMaxClimb;
    rcVcopy(params.bmin, pmesh.p->bmin);
    rcVcopy(params.bmax, pmesh.p->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;

    unsigned char* data = nullptr;
    int dataSize = 0;
    if (!dtCreateNavMeshData(&params, &data, &dataSize)) return nullptr;

    auto bundle = std::make_unique<NavMeshBundle>();
    // Detour's search aims at the goal by straight-line distance, which must never overrate
    // the cost left: so the cheaper kind of ground costs 1 a metre and the dearer one more.
    // Without roads every cost stays 1 and paths are as they always were.
    if (!geometry.roads.empty()) {
        const float road = std::max(settings.roadCost, 0.01f);
        bundle->filter.setAreaCost(RC_WALKABLE_AREA, std::max(1.0f, 1.0f / road));
        bundle->filter.setAreaCost(kNavRoadArea, std::max(1.0f, road));
    }
    bundle->mesh = dtAllocNavMesh();
    if (!bundle->mesh || dtStatusFailed(bundle->mesh->init(data, dataSize, DT_TILE_FREE_DATA))) {
        // A mesh takes the tile data only once it has added the tile.
        dtFree(data);
        return nullptr;
    }
    bundle->query = dtAllocNavMeshQuery();
    if (!bundle->query || dtStatusFailed(bundle->query->init(bundle->mesh, kNavQueryNodes))) return nullptr;
    bundle->polygons = pmesh.p->npolys;
    if (crowdSize.capacity > 0) MakeCrowd(*bundle, crowdSize);
    bundle->buildSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return bundle;
}

}  // namespace eng
