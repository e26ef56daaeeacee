/*
 * Turns the scene's enabled modifiers into a navigation mesh and hands it to the navigation world.
 * CollectGeometry and settings take snapshots by value; Bake builds from them at once, while
 * UpdateAsync queues them for the world's worker. Changed fields or modifiers therefore show only
 * after the next build.
 */
#include "engine/navigation/NavSurface.h"

#include "engine/core/Runtime.h"
#include "engine/core/FieldBinder.h"
#include "engine/level/LevelError.h"
#include "engine/navigation/NavMeshBundle.h"
#include "engine/navigation/NavModifier.h"
#include "engine/navigation/NavigationWorld.h"

namespace eng {

NavigationWorld& NavSurface::world() const { return runtime().System<NavigationWorld>(); }

NavBuildSettings NavSurface::settings() const {
    NavBuildSettings s;
    s.agentRadius = agentRadius;
    s.agentHeight = agentHeight;
    s.agentMaxClimb = agentMaxClimb;
    s.agentMaxSlope = agentMaxSlope;
    s.cellSize = cellSize;
    s.cellHeight = cellHeight;
    s.roadCost = roadCost;
    return s;
}

NavGeometry NavSurface::CollectGeometry() const {
    NavGeometry geometry;
    for (NavModifier* m : scene().FindAll<NavModifier>()) {
        if (!m->enabled()) continue;
        ShapeDesc shape;
        if (!m->Shape(shape)) continue;
        // Road has its own call; of the other areas, only Obstacle passes true.
        if (m->area == NavArea::Road)
            geometry.AddRoad(shape, m->transform().localToWorld());
        else
            geometry.AddShape(shape, m->transform().localToWorld(), m->area == NavArea::Obstacle);
    }
    return geometry;
}

void NavSurface::Bake() {
    NavigationWorld& w = world();
    bool fromCache = false;
    // The crowd is sized for the agents registered now, so Install rarely has to make a bigger
    // one.
    auto bundle = BuildNavMeshCached(CollectGeometry(), settings(), w.crowdSizeForBuild(), w.bakeCacheFolder(), &fromCache);
    if (fromCache) ++w.stats_.bakesFromCache;
    // Passing true drops builds still queued, which would otherwise replace this mesh with one of
    // an older scene; their operations end done, not cancelled.
    w.Install(*this, std::move(bundle), true);
}

std::shared_ptr<NavUpdateOperation> NavSurface::UpdateAsync() {
    return world().QueueBuild(*this, CollectGeometry(), settings());
}

void NavSurface::OnEnable() {
    // An agent registered earlier in the load may have baked this surface already through
    // BakeWaitingSurface.
    if (!inUse_) Bake();
}

void NavSurface::OnDisable() {
    // Withdraw clears inUse_, which is what makes the next OnEnable bake again.
    if (auto* w = runtime().FindSystem<NavigationWorld>()) w->Withdraw(*this);
}

void NavSurface::Fields(FieldBinder& b) {
    b.Field("agentRadius", agentRadius);
    b.Field("agentHeight", agentHeight);
    b.Field("agentMaxClimb", agentMaxClimb);
    b.Field("agentMaxSlope", agentMaxSlope);
    b.Field("cellSize", cellSize);
    b.Field("cellHeight", cellHeight);
    b.Field("roadCost", roadCost);
    b.Operation("Bake", [this] { Bake(); });
    // The handle is dropped here, but the world's pending list keeps the build alive.
    b.Operation("UpdateAsync", [this] { UpdateAsync(); });
}

void NavSurface::Validate(LevelCheck& c) const {
    c.Require(agentRadius > 0, "agentRadius", "a radius above 0");
    c.Require(agentHeight > 0, "agentHeight", "a height above 0");
    c.Require(agentMaxClimb >= 0, "agentMaxClimb", "a climb of 0 or more");
    // 89.9 passes, 90 does not.
    c.Require(agentMaxSlope >= 0 && agentMaxSlope < 90, "agentMaxSlope", "an angle from 0 up to 90 degrees");
    c.Require(cellSize > 0, "cellSize", "a cell size above 0");
    c.Require(cellHeight > 0, "cellHeight", "a cell height above 0");
    c.Require(roadCost > 0, "roadCost", "a cost above 0");
}

}  // namespace eng
