#pragma once

#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/navigation/NavSurface.h"
#include "game/core/Singleton.h"

namespace game {

// Keeps the park's navigation mesh in step with purchases that add or change ground and
// obstacles: it has the engine rebuild the mesh in the background and follows the rebuild
// frame by frame until the new mesh is in use.
class NavMeshManager : public Singleton<NavMeshManager> {
public:
    eng::Ref<eng::NavSurface> surface;

    void Fields(eng::FieldBinder& b) override;

    // Starts BuildNavMeshOverTime as a routine of the manager.
    void Bake();
    // One rebuild from the scene as it is now. Start it on the manager
    // (`manager->StartRoutine(manager->BuildNavMeshOverTime())`), not on the caller, so it
    // runs to its end even when the caller switches itself off right after asking. Every
    // call is its own rebuild; overlapping ones take effect in call order.
    eng::Routine BuildNavMeshOverTime();
};

}  // namespace game
