#pragma once

#include "game/core/Singleton.h"

namespace game {

// Rations ride breakdowns: a ride at its use limit breaks only by chance, and only while
// fewer than the maximum are broken. The toilet breaks without asking and is not counted.
class FixAreaManager : public Singleton<FixAreaManager> {
public:
    int currentActiveFixAreas = 0;  // breakdowns granted and not yet repaired
    float fixAreaChance = 0.3f;     // chance a ride at its use limit breaks [Limit: 0 .. 1]
    int maxActiveFixAreas = 2;      // most rides broken at one time [Limit: >= 0]

    void Fields(eng::FieldBinder& b) override;

    // Grants and books a breakdown, or refuses. The number is drawn on every call, granted or
    // not, so a run's random sequence does not depend on how many rides are broken.
    bool CanOpenFixArea();
    // Gives a granted breakdown back after its repair.
    void DecreaseFixAreaCount();
};

}  // namespace game
