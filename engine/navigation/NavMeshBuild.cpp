#include "engine/navigation/NavMeshBundle.h"

#include <DetourNavMeshBuilder.h>
#include <Recast.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>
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
// [Units: cells] The most cells an agent setting turns into: far past any park (a 10 m radius
// at the finest cell is 1,000), and far inside an int however the setting was made.
constexpr float kMaxSettingCells = 1 << 20;

// A length in cells, rounded as `round` says, within 0..kMaxSettingCells.
template <class Round>
int Cells(float metres, float cell, Round round) {
    return static_cast<int>(std::clamp(round(metres / cell), 0.0f, kMaxSettingCells));
}
float Up(float x) { return std::ceil(x); }
float Down(float x) { return std::floor(x); }

// Why a bake gave no mesh, in words a level designer can act on.
constexpr const char* kNoGround = "no active NavModifier adds ground (one scaled to 0 adds none)";
constexpr const char* kTooWide = "the ground and obstacles span farther on an axis than twice the largest coordinate of a level";
constexpr const char* kBelowOneCell = "the ground is narrower than one cell (cellSize)";
constexpr const char* kTooSteep = "every face of the ground is steeper than agentMaxSlope";
constexpr const char* kNothingLeft =
    "no ground is left walkable once agentRadius is kept from its edges and obstacles, and places lower than "
    "agentHeight or smaller than 1 m2 are dropped";
constexpr const char* kRecastFailed = "Recast could not build the mesh (out of memory?)";
constexpr const char* kCancelled = "the build was cancelled";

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

namespace {

// Tile data as Detour lays it out, owned until a mesh takes it.
struct BakedData {
    unsigned char* data = nullptr;
    int size = 0;
    BakedData() = default;
    BakedData(const BakedData&) = delete;
    BakedData& operator=(const BakedData&) = delete;
    ~BakedData() { if (data) dtFree(data); }
    unsigned char* Release() { return std::exchange(data, nullptr); }
};

// The whole Recast pipeline up to Detour's tile data. Returns why there is none (nothing is
// walkable, the geometry spans more than any grid can hold, the build was cancelled), or
// nullptr when `out` holds the tile.
const char* Bake(const NavGeometry& geometry, const NavBuildSettings& settings, const std::atomic<bool>* cancel,
                 BakedData& out) {
    if (geometry.empty()) return kNoGround;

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
            return kTooWide;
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
    // Recast's rasteriser indexes the grid without checking that it has a cell at all.
    if (cfg.width < 1 || cfg.height < 1) return kBelowOneCell;
    cfg.walkableHeight = std::max(3, Cells(settings.agentHeight, cfg.ch, Up));
    cfg.walkableClimb = Cells(settings.agentMaxClimb, cfg.ch, Down);
    cfg.walkableRadius = Cells(settings.agentRadius, cfg.cs, Up);
    cfg.maxEdgeLen = Cells(kMaxEdgeLength, cfg.cs, Down);
    cfg.maxSimplificationError = kMaxSimplificationError;
    cfg.minRegionArea = Cells(kMinRegionArea, cfg.cs * cfg.cs, Down);
    cfg.mergeRegionArea = Cells(kMergeRegionArea, cfg.cs * cfg.cs, Down);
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
    if (groundAreas.empty()) return kNoGround;
    if (std::find(groundAreas.begin(), groundAreas.end(), RC_WALKABLE_AREA) == groundAreas.end()) return kTooSteep;

    Owned<rcHeightfield, rcFreeHeightField> solid(rcAllocHeightfield());
    if (!solid.p || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return kRecastFailed;
    // Ground first, obstacles after: where spans merge, the one added last decides a tie of
    // heights, and an obstacle must never leave the ground under it walkable.
    if (!rcRasterizeTriangles(&ctx, verts, nverts, groundTris.data(), groundAreas.data(),
                              static_cast<int>(groundAreas.size()), *solid, cfg.walkableClimb))
        return kRecastFailed;
    if (!obstacleAreas.empty() &&
        !rcRasterizeTriangles(&ctx, verts, nverts, obstacleTris.data(), obstacleAreas.data(),
                              static_cast<int>(obstacleAreas.size()), *solid, 0))
        return kRecastFailed;
    if (Cancelled(cancel)) return kCancelled;

    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    Owned<rcCompactHeightfield, rcFreeCompactHeightfield> chf(rcAllocCompactHeightfield());
    if (!chf.p || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
        return kRecastFailed;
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
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return kRecastFailed;
    if (Cancelled(cancel)) return kCancelled;

    if (!rcBuildDistanceField(&ctx, *chf)) return kRecastFailed;
    if (!rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) return kRecastFailed;
    if (Cancelled(cancel)) return kCancelled;

    Owned<rcContourSet, rcFreeContourSet> cset(rcAllocContourSet());
    if (!cset.p || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset)) return kRecastFailed;
    if (cset.p->nconts == 0) return kNothingLeft;
    Owned<rcPolyMesh, rcFreePolyMesh> pmesh(rcAllocPolyMesh());
    if (!pmesh.p || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) return kRecastFailed;
    Owned<rcPolyMeshDetail, rcFreePolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
    if (!dmesh.p || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
        return kRecastFailed;
    if (Cancelled(cancel)) return kCancelled;
    if (pmesh.p->npolys == 0) return kNothingLeft;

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

    // Detour refuses a mesh past its 16-bit vertex indices.
    return dtCreateNavMeshData(&params, &out.data, &out.size) ? nullptr : "Detour could not take the mesh (too many vertices)";
}

// A mesh, its query object and (when asked) a crowd over baked tile data.
std::unique_ptr<NavMeshBundle> Wrap(BakedData& baked, const NavGeometry& geometry, const NavBuildSettings& settings,
                                     CrowdSize crowdSize) {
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
    // A mesh takes the tile data only once it has added the tile.
    if (!bundle->mesh || dtStatusFailed(bundle->mesh->init(baked.data, baked.size, DT_TILE_FREE_DATA))) return nullptr;
    baked.Release();
    bundle->query = dtAllocNavMeshQuery();
    if (!bundle->query || dtStatusFailed(bundle->query->init(bundle->mesh, kNavQueryNodes))) return nullptr;
    const dtNavMesh& mesh = *bundle->mesh;
    const dtMeshTile* tile = mesh.getMaxTiles() > 0 ? mesh.getTile(0) : nullptr;
    bundle->polygons = tile && tile->header ? tile->header->polyCount : 0;
    if (crowdSize.capacity > 0) MakeCrowd(*bundle, crowdSize);
    return bundle;
}

// --- the bake cache ---

// Bumped whenever the bake or this file's layout changes, so no older bake is ever read.
constexpr std::uint32_t kCacheFormatVersion = 1;
constexpr char kCacheMagic[8] = {'I', 'P', 'N', 'A', 'V', 'M', 'S', 'H'};

struct CacheHeader {
    char magic[8];
    std::uint32_t format;
    std::uint32_t detourVersion;
    std::uint64_t key;
    std::uint64_t dataSize;
};

// FNV-1a over every input of a bake: the same key means the same tile data.
class InputHash {
public:
    template <class T>
    void Add(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
        for (std::size_t i = 0; i < sizeof(T); ++i) hash_ = (hash_ ^ bytes[i]) * kPrime;
    }
    template <class T>
    void AddAll(const std::vector<T>& values) {
        Add(values.size());
        for (const T& v : values) Add(v);
    }
    std::uint64_t value() const { return hash_; }

private:
    static constexpr std::uint64_t kPrime = 1099511628211ull;
    std::uint64_t hash_ = 14695981039346656037ull;
};

std::uint64_t KeyOf(const NavGeometry& geometry, const NavBuildSettings& settings) {
    InputHash h;
    h.Add(kCacheFormatVersion);
    h.Add(settings.agentRadius);
    h.Add(settings.agentHeight);
    h.Add(settings.agentMaxClimb);
    h.Add(settings.agentMaxSlope);
    h.Add(settings.cellSize);
    h.Add(settings.cellHeight);
    h.Add(settings.roadCost);
    h.Add(geometry.vertices.size());
    for (const Vec3& v : geometry.vertices) {
        h.Add(v.x);
        h.Add(v.y);
        h.Add(v.z);
    }
    h.AddAll(geometry.indices);
    h.AddAll(geometry.obstacle);
    auto addOutlines = [&h](const auto& list) {
        h.Add(list.size());
        for (const auto& area : list) {
            h.Add(area.outline.size());
            for (const Vec2& p : area.outline) {
                h.Add(p.x);
                h.Add(p.y);
            }
            h.Add(area.minY);
            h.Add(area.maxY);
        }
    };
    addOutlines(geometry.volumes);
    addOutlines(geometry.roads);
    return h.value();
}

std::filesystem::path CacheFile(const std::filesystem::path& folder, std::uint64_t key) {
    char name[40];
    std::snprintf(name, sizeof name, "navmesh-%016llx.bin", static_cast<unsigned long long>(key));
    return folder / name;
}

// The cached tile data for `key`, or false when there is none or it cannot be trusted.
bool ReadCache(const std::filesystem::path& file, std::uint64_t key, BakedData& out) {
    std::ifstream in(file, std::ios::binary);
    CacheHeader h{};
    if (!in || !in.read(reinterpret_cast<char*>(&h), sizeof h)) return false;
    if (std::memcmp(h.magic, kCacheMagic, sizeof kCacheMagic) != 0 || h.format != kCacheFormatVersion ||
        h.detourVersion != DT_NAVMESH_VERSION || h.key != key || h.dataSize == 0 ||
        h.dataSize > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
        return false;
    std::error_code ec;
    if (std::filesystem::file_size(file, ec) != sizeof h + h.dataSize || ec) return false;
    auto* data = static_cast<unsigned char*>(dtAlloc(static_cast<int>(h.dataSize), DT_ALLOC_PERM));
    if (!data) return false;
    if (!in.read(reinterpret_cast<char*>(data), static_cast<std::streamsize>(h.dataSize))) {
        dtFree(data);
        return false;
    }
    out.data = data;
    out.size = static_cast<int>(h.dataSize);
    return true;
}

// Best effort: a cache that cannot be written only means the next start bakes again. Written
// under a temporary name and renamed, so a reader never sees half a file. The name is the
// writer's own: games started together (the balance command's runs) bake the same level at
// once, and so may the game thread and the build worker of one game, and two writers sharing
// one file would truncate and interleave each other's bytes.
void WriteCache(const std::filesystem::path& file, std::uint64_t key, const BakedData& baked) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    static std::atomic<unsigned> writers{0};
    const std::filesystem::path tmp =
        file.string() + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(writers.fetch_add(1));
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return;
        CacheHeader h{};
        std::memcpy(h.magic, kCacheMagic, sizeof kCacheMagic);
        h.format = kCacheFormatVersion;
        h.detourVersion = DT_NAVMESH_VERSION;
        h.key = key;
        h.dataSize = static_cast<std::uint64_t>(baked.size);
        out.write(reinterpret_cast<const char*>(&h), sizeof h);
        out.write(reinterpret_cast<const char*>(baked.data), baked.size);
        if (!out) {
            out.close();
            std::filesystem::remove(tmp, ec);
            return;
        }
    }
    std::filesystem::rename(tmp, file, ec);
    if (ec) std::filesystem::remove(tmp, ec);
}

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

namespace {
void Say(std::string* failure, const char* why) {
    if (failure) *failure = why ? why : "";
}
constexpr const char* kDetourFailed = "Detour could not load the mesh (out of memory?)";
}  // namespace

std::unique_ptr<NavMeshBundle> BuildNavMesh(const NavGeometry& geometry, const NavBuildSettings& settings,
                                             CrowdSize crowdSize, const std::atomic<bool>* cancel, std::string* failure) {
    const auto start = std::chrono::steady_clock::now();
    BakedData baked;
    const char* why = Bake(geometry, settings, cancel, baked);
    Say(failure, why);
    if (why) return nullptr;
    auto bundle = Wrap(baked, geometry, settings, crowdSize);
    if (bundle) bundle->buildSeconds = Since(start);
    else Say(failure, kDetourFailed);
    return bundle;
}

std::unique_ptr<NavMeshBundle> BuildNavMeshCached(const NavGeometry& geometry, const NavBuildSettings& settings,
                                                   CrowdSize crowdSize, const std::filesystem::path& cacheFolder,
                                                   bool* fromCache, const std::atomic<bool>* cancel,
                                                   std::string* failure) {
    if (fromCache) *fromCache = false;
    if (cacheFolder.empty()) return BuildNavMesh(geometry, settings, crowdSize, cancel, failure);
    const auto start = std::chrono::steady_clock::now();
    Say(failure, nullptr);
    if (geometry.empty()) {
        Say(failure, kNoGround);
        return nullptr;
    }
    const std::uint64_t key = KeyOf(geometry, settings);
    const std::filesystem::path file = CacheFile(cacheFolder, key);
    BakedData baked;
    if (ReadCache(file, key, baked)) {
        if (auto bundle = Wrap(baked, geometry, settings, crowdSize)) {
            if (fromCache) *fromCache = true;
            bundle->buildSeconds = Since(start);
            return bundle;
        }
        dtFree(baked.Release());
    }
    if (const char* why = Bake(geometry, settings, cancel, baked)) {
        Say(failure, why);
        return nullptr;
    }
    WriteCache(file, key, baked);
    auto bundle = Wrap(baked, geometry, settings, crowdSize);
    if (bundle) bundle->buildSeconds = Since(start);
    else Say(failure, kDetourFailed);
    return bundle;
}

}  // namespace eng
