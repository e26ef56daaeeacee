#pragma once

#include "engine/core/Component.h"
#include "engine/navigation/NavGeometry.h"
#include "engine/navigation/NavUpdateOperation.h"

#include <memory>
#include <string>

namespace eng {

class NavigationWorld;

// The park's navigation mesh: built from every NavModifier active in the scene (ground and
// obstacles, in world space with their rotation and scale) with the agent settings below.
//
// It bakes when it is enabled, which at level load is inside its creation hooks. Agents of
// the same load may be enabled before it (they come earlier in the level); the first of them
// to find no mesh has the surface bake right then, so every agent of a load joins the mesh
// during the load and can take a destination at once. Switched off, it takes its mesh out of
// use; switched on again, it bakes afresh. One surface is in use at a time: the last to bake.
class NavSurface : public Component {
public:
    // The upper limits are far past anything a park walks (its widest walker is under a
    // metre across) and keep every setting a number of cells the bake can count in an int:
    // 1e30 would overflow it, or leave the grid without a single cell.
    static constexpr float kMaxAgentRadius = 10;
    static constexpr float kMaxAgentHeight = 20;
    static constexpr float kMaxAgentClimb = 10;
    static constexpr float kMaxAgentSlope = 89;
    // The bake takes no finer cell: an 80 x 80 m park at 1 cm is 64 M cells.
    static constexpr float kMinCell = 0.01f;
    static constexpr float kMaxCellSize = 5;
    static constexpr float kMaxCellHeight = 1;
    // Grass costs 1 / roadCost: both stay within a hundred times a metre.
    static constexpr float kMinRoadCost = 0.01f;
    static constexpr float kMaxRoadCost = 100;

    // [Units: m] [Limit: > 0, <= 10] How far walkable ground keeps from walls and obstacles.
    float agentRadius = 0.5f;
    // [Units: m] [Limit: > 0, <= 20] Clearance needed under overhangs.
    float agentHeight = 2.0f;
    // [Units: m] [Limit: 0..10] Tallest step agents walk up or down.
    float agentMaxClimb = 0.4f;
    // [Units: degrees] [Limit: 0..89] Steepest ground that still counts as walkable.
    float agentMaxSlope = 45.0f;
    // [Units: m] [Limit: 0.01..5] Voxel width; at most half of agentRadius keeps edges true.
    // Bake time grows with the square of 1 / cellSize; the default keeps a full rebuild of an
    // 80 x 80 m park under 50 ms.
    float cellSize = 0.25f;
    // [Units: m] [Limit: 0.01..1] Voxel height; at most half of agentMaxClimb.
    float cellHeight = 0.1f;
    // [Limit: 0.01..100] Cost of a metre of road (ground under a NavModifier of area Road)
    // against a metre of other ground: below 1, walkers take a road when it is not much
    // longer. The search then prices grass at 1 / roadCost, so a low value widens every path
    // search of the level (agents wait longer for their paths); the park uses 0.75.
    float roadCost = 0.5f;

    // Builds on the game thread and puts the mesh in use before returning.
    void Bake();
    // Copies the scene's geometry now and builds on a worker thread; the mesh is swapped in
    // at the start of a later frame (see NavigationWorld for exactly when). Any number may
    // overlap: they take effect in call order.
    std::shared_ptr<NavUpdateOperation> UpdateAsync();

    NavGeometry CollectGeometry() const;
    NavBuildSettings settings() const;
    // This surface's mesh is the one in use (possibly empty, when nothing is walkable).
    bool inUse() const { return inUse_; }
    // Why the last bake on the game thread gave no mesh; empty when it gave one.
    const std::string& bakeFailure() const { return bakeFailure_; }

    void Fields(FieldBinder& b) override;
    void Validate(LevelCheck& c) const override;
    // A level whose ground bakes no mesh would start a park no visitor can walk into.
    void ValidateStarted(LevelCheck& c) const override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class NavigationWorld;
    NavigationWorld& world() const;
    bool inUse_ = false;
    bool baked_ = false;
    std::string bakeFailure_;
};

}  // namespace eng
