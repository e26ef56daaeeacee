#pragma once

#include "engine/core/Math.h"

namespace eng {
class SceneObject;
}

namespace game::services_detail {

// Whether a trigger collider on `object` contains the world point. Places whose carriers are
// sent to a point (a worker to the shelf, to a stand's deliver point) only work while that
// point lies in their volume, so levels are checked for it at load.
bool TriggerContains(const eng::SceneObject& object, const eng::Vec3& worldPoint);

}  // namespace game::services_detail
