#pragma once

namespace eng {

class ComponentRegistry;

// Animator. (AnimationWorld is a runtime system, made when the first animator is created.)
// Not "RegisterAnimationComponents": the game has a function of that name taking the same
// registry, and argument-dependent lookup would make calls from the game ambiguous.
void RegisterAnimatorComponents(ComponentRegistry& registry);

}  // namespace eng
