/*
 * Registers the curve path and road strip components by name, which makes both known to the
 * registry.
 */
#include "engine/path/PathModule.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/path/CurvePath.h"
#include "engine/path/RoadStrip.h"

namespace eng {

void RegisterPathComponents(ComponentRegistry& registry) {
    registry.Add<CurvePath>("CurvePath");
    registry.Add<RoadStrip>("RoadStrip");
}

}  // namespace eng
