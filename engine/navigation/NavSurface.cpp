/*
 * Turns the scene's enabled modifiers and a surface's agent settings into a navigation mesh,
 * either at once or through a queued build. Enabling bakes synchronously unless the surface is
 * already in use, and disabling withdraws it from the navigation world. A synchronous bake leaves
 * its outcome in shared state, which the check after start reads to report a level without a
 * usable mesh.
 */
#include "engine/navigation/NavSurface.h"

#include "engine/core/Runtime.h"
#include "engine/core/FieldBinder.h"
#include "engine/level/LevelError.h"
#include "engine/navigation/NavMeshBundle.h"
#include "engine/navigation/NavModifier.h"
#include "engine/navigation/NavigationWorld.h"

#include <string>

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
    // Only the ratio to plain ground matters: at 0.5 the bake gives roads cost 1 and ground cost
    // 2, at 2 roads cost 2 and ground 1.
    s.roadCost = roadCost;
    return s;
}

NavGeometry NavSurface::CollectGeometry() const {
    NavGeometry geometry;
    for (NavModifier* m : scene().FindAll<NavModifier>()) {
        if (!m->enabled()) continue;
        ShapeDesc shape;
        // A modifier with neither its own box nor a shape provider contributes nothing.
        if (!m->Shape(shape)) continue;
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
    // The null cancel flag means this bake runs to its end on the calling thread; bakeFailure_ is
    // emptied on success.
    auto bundle = BuildNavMeshCached(CollectGeometry(), settings(), w.crowdSizeForBuild(), w.bakeCacheFolder(), &fromCache,
                                     nullptr, &bakeFailure_);
    // Set even when the bake failed, so ValidateStarted can tell a failed bake from one that never
    // ran.
    baked_ = true;
    if (fromCache) ++w.stats_.bakesFromCache;
    w.Install(*this, std::move(bundle), true);
}

std::shared_ptr<NavUpdateOperation> NavSurface::UpdateAsync() {
    // Scene and settings are read here, at the call, so later edits need another update.
    return world().QueueBuild(*this, CollectGeometry(), settings());
}

void NavSurface::OnEnable() {
    if (!inUse_) Bake();
}

void NavSurface::OnDisable() {
    // Unlike world(), this lookup allows for the system being absent, and then there is nothing to
    // withdraw from.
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
    b.Operation("UpdateAsync", [this] { UpdateAsync(); });
}

void NavSurface::Validate(LevelCheck& c) const {
    c.RequireWithin(agentRadius, "agentRadius", "a radius", 0, false, kMaxAgentRadius, "m");
    c.RequireWithin(agentHeight, "agentHeight", "a height", 0, false, kMaxAgentHeight, "m");
    c.RequireWithin(agentMaxClimb, "agentMaxClimb", "a climb", 0, true, kMaxAgentClimb, "m");
    c.RequireWithin(agentMaxSlope, "agentMaxSlope", "an angle", 0, true, kMaxAgentSlope, "degrees");
    c.RequireWithin(cellSize, "cellSize", "a cell size", kMinCell, true, kMaxCellSize, "m");
    c.RequireWithin(cellHeight, "cellHeight", "a cell height", kMinCell, true, kMaxCellHeight, "m");
    c.RequireWithin(roadCost, "roadCost", "a cost", kMinRoadCost, true, kMaxRoadCost);
}

void NavSurface::ValidateStarted(LevelCheck& c) const {
    if (!isActiveAndEnabled() || !baked_ || bakeFailure_.empty()) return;
    c.Fail("", "the navigation mesh has no walkable ground, so no visitor could walk the park: " + bakeFailure_);
}

}  // namespace eng
