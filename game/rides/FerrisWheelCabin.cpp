/*
 * Keeps the cabin upright by rebuilding its rotation from its heading alone, so angles of (0, 90,
 * 45) become (0, 90, 0).
 */
#include "game/rides/FerrisWheelCabin.h"

#include "engine/core/Math.h"
#include "engine/core/Transform.h"

namespace game {

void FerrisWheelCabin::OnFrame() {
    const float heading = eng::WrapDegrees(transform().eulerAngles().y);
    transform().SetEulerAngles(eng::Vec3(0, heading, 0));
}

}  // namespace game
