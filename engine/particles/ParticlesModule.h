#pragma once

namespace eng {

class ComponentRegistry;

// ParticleEffect.
void RegisterParticleComponents(ComponentRegistry& registry);

}  // namespace eng
