#pragma once

#include "engine/core/Component.h"

namespace game {

// Marks a trigger volume at a park exit: a customer whose body enters it leaves the game.
class LeavePoint : public eng::Component {};

}  // namespace game
