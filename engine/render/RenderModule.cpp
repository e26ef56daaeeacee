/*
 * Makes the render components known to the registry under the names that level data uses for them.
 */
#include "engine/render/RenderModule.h"

#include "engine/render/AnimalLook.h"
#include "engine/render/CharacterLook.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/render/Environment.h"
#include "engine/render/SharedMaterial.h"
#include "engine/render/RenderShape.h"

namespace eng {

void RegisterRenderComponents(ComponentRegistry& registry) {
    registry.Add<RenderShape>("RenderShape");
    registry.Add<SharedMaterial>("SharedMaterial");
    registry.Add<Environment>("Environment");
    registry.Add<CharacterLook>("CharacterLook");
    registry.Add<AnimalLook>("AnimalLook");
    // The second argument has to match the name RenderShape was registered under above, so change
    // both strings together.
    registry.AddObjectKey("render", "RenderShape");
}

}  // namespace eng
