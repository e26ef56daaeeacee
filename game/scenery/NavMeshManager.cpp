#include "game/scenery/NavMeshManager.h"

#include "engine/core/FieldBinder.h"

#include <memory>

namespace game {

void NavMeshManager::Fields(eng::FieldBinder& b) {
    b.Field("surface", surface);
    b.Operation("Bake", [this] { Bake(); });
}

void NavMeshManager::Bake() { StartRoutine(BuildNavMeshOverTime()); }

eng::Routine NavMeshManager::BuildNavMeshOverTime() {
    eng::NavSurface* navSurface = surface.get();
    if (!navSurface) co_return;
    // Only the operation is used after the first step, so the routine is safe even if it
    // was started on another component and this manager goes away meanwhile.
    const std::shared_ptr<eng::NavUpdateOperation> operation = navSurface->UpdateAsync();
    while (!operation->isDone()) co_await eng::Wait::NextFrame();
}

}  // namespace game
