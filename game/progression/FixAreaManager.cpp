/*
 * Answers breakdown requests with a random roll and a cap on a running count, which repairs lower
 * again.
 */
#include "game/progression/FixAreaManager.h"

#include "engine/core/Random.h"
#include "engine/core/FieldBinder.h"
#include "game/core/ParkStats.h"

namespace game {

void FixAreaManager::Fields(eng::FieldBinder& b) {
    b.Field("currentActiveFixAreas", currentActiveFixAreas);
    b.Field("fixAreaChance", fixAreaChance);
    b.Field("maxActiveFixAreas", maxActiveFixAreas);
}

bool FixAreaManager::CanOpenFixArea() {
    const float roll = random().Value();
    // The comparison is strict, so a chance of 0 refuses even a roll of 0.
    if (!(roll < fixAreaChance)) return false;
    if (currentActiveFixAreas >= maxActiveFixAreas) return false;
    ++currentActiveFixAreas;
    ParkStats::Of(runtime()).BreakdownGranted();
    return true;
}

// Call once per granted breakdown: the count has no floor.
void FixAreaManager::DecreaseFixAreaCount() { --currentActiveFixAreas; }

}  // namespace game
