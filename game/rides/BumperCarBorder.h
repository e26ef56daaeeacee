#pragma once

#include "engine/core/Component.h"

namespace game {

// Marks a wall of the bumper-car arena: a car that hits it turns away at once. A wall without
// the mark only stops the car, which turns at its next change of direction.
class BumperCarBorder : public eng::Component {};

}  // namespace game
