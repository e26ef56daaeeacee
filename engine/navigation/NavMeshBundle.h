#pragma once

// Internal to the navigation module: only its own sources include this, because it pulls in
// Detour, which the game must never see.

#include "engine/navigation/NavGeometry.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

namespace eng {

// Poly flag every walkable polygon carries; the crowd's default filter passes it.
inline constexpr unsigned short kNavWalkFlag = 1;
// Area of road polygons (ground stays RC_WALKABLE_AREA); any id but Recast's two reserved ones.
inline constexpr unsigned char kNavRoadArea = 1;
// Search nodes of the game thread's own queries (nearest point, straight paths, paths).
inline constexpr int kNavQueryNodes = 4096;

// One built navigation mesh with its query object and, when built ahead of its swap, an
// empty crowd sized for the agents that will join it. Owns all three.
struct NavMeshBundle {
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtCrowd* crowd = nullptr;
    int crowdCapacity = 0;
    float crowdMaxRadius = 0;
    int polygons = 0;
    double buildSeconds = 0;
    // Walks every walkable polygon, with road at its cost; paths and the crowd both use it.
    dtQueryFilter filter;

    NavMeshBundle() = default;
    NavMeshBundle(const NavMeshBundle&) = delete;
    NavMeshBundle& operator=(const NavMeshBundle&) = delete;
    ~NavMeshBundle();
    void DropCrowd();
};

struct CrowdSize {
    int capacity = 0;  // 0: build no crowd
    float maxAgentRadius = 0;
};

// Runs the whole Recast pipeline and wraps the result for Detour. Touches nothing but its
// arguments, so it runs on any thread. Returns nullptr when there is nothing walkable or
// when `cancel` turns true between stages, and then says why in `failure` (emptied when a
// mesh was built).
std::unique_ptr<NavMeshBundle> BuildNavMesh(const NavGeometry& geometry, const NavBuildSettings& settings,
                                             CrowdSize crowd, const std::atomic<bool>* cancel,
                                             std::string* failure = nullptr);

// BuildNavMesh through a cache of baked meshes in `cacheFolder` (none when empty): the file is
// named by a hash of the geometry, the settings and the cache's format version, read when
// present and sound, and written after a bake otherwise. `fromCache` says which happened;
// `cancel` stops a bake as it does BuildNavMesh's (a cancelled bake is not written).
std::unique_ptr<NavMeshBundle> BuildNavMeshCached(const NavGeometry& geometry, const NavBuildSettings& settings,
                                                   CrowdSize crowd, const std::filesystem::path& cacheFolder,
                                                   bool* fromCache = nullptr, const std::atomic<bool>* cancel = nullptr,
                                                   std::string* failure = nullptr);

// A fresh crowd on `bundle`'s mesh (replacing any it had), with the module's avoidance presets.
bool MakeCrowd(NavMeshBundle& bundle, CrowdSize size);

}  // namespace eng
