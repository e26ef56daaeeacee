/*
 * Ties level-data type names to the navigation component classes; a level naming a type must use
 * exactly the string given here.
 */
#include "engine/navigation/NavigationModule.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/navigation/NavAgent.h"
#include "engine/navigation/NavModifier.h"
#include "engine/navigation/NavSurface.h"

namespace eng {

void RegisterNavigationComponents(ComponentRegistry& registry) {
    registry.Add<NavSurface>("NavSurface");
    registry.Add<NavAgent>("NavAgent");
    registry.Add<NavModifier>("NavModifier");
}

}  // namespace eng
