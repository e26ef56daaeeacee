/*
 * Adds the particle effect component to the given registry under its type name.
 */
#include "engine/particles/ParticlesModule.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/particles/ParticleEffect.h"

namespace eng {

void RegisterParticleComponents(ComponentRegistry& registry) { registry.Add<ParticleEffect>("ParticleEffect"); }

}  // namespace eng
