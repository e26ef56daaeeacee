/*
 * Registers the character component types under string names, in two groups.
 * RegisterCharacterComponents runs the animation group first, and that group in turn starts with
 * the engine's animator components, so one call covers them all.
 */
#include "game/characters/CharactersModule.h"

#include "engine/animation/AnimationModule.h"
#include "engine/core/ComponentRegistry.h"
#include "game/characters/AgentController.h"
#include "game/characters/AnimationController.h"
#include "game/characters/Customer.h"
#include "game/characters/AnimationEventFunction.h"
#include "game/characters/Human.h"
#include "game/characters/HumanItem.h"
#include "game/characters/Player.h"
#include "game/characters/PlayerController.h"
#include "game/characters/StackItem.h"

namespace game {

void RegisterAnimationComponents(eng::ComponentRegistry& registry) {
    eng::RegisterAnimatorComponents(registry);
    // The name is a separate string, so renaming the C++ class does not change what the type is
    // registered as.
    registry.Add<AnimationController>("AnimationController");
    registry.Add<HumanItem>("HumanItem");
    registry.Add<AnimationEventFunction>("AnimationEventFunction");
}

}  // namespace game

namespace game {

void RegisterCharacterComponents(eng::ComponentRegistry& registry) {
    // A caller of this function has the animation group included and need not register it
    // separately.
    RegisterAnimationComponents(registry);
    registry.Add<Human>("Human");
    registry.Add<StackItem>("StackItem");
    registry.Add<Player>("Player");
    registry.Add<PlayerController>("PlayerController");
    registry.Add<Customer>("Customer");
    registry.Add<AgentController>("AgentController");
}

}  // namespace game
