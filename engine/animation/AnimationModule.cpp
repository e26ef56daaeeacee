/*
 * Enters Animator in the component registry it is given, under the name "Animator".
 */
#include "engine/animation/AnimationModule.h"

#include "engine/animation/Animator.h"
#include "engine/core/ComponentRegistry.h"

namespace eng {

void RegisterAnimatorComponents(ComponentRegistry& registry) { registry.Add<Animator>("Animator"); }

}  // namespace eng
