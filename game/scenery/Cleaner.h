#pragma once

#include "game/scenery/Rabbit.h"

namespace game {

// The park's cleaner, hired at a price pad: a worker in overalls who walks from place to place
// along the paths and pauses at each, like the animals do. The park has no litter, so the
// cleaner carries nothing, serves no stand and is nobody's worker in the supply chain; hiring
// one makes the paths look looked after.
class Cleaner : public Rabbit {
public:
    static constexpr const char* kWalkState = "Walk";

protected:
    const char* MovingState() const override { return kWalkState; }
};

}  // namespace game
