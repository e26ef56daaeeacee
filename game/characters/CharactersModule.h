#pragma once

namespace eng {
class ComponentRegistry;
}

namespace game {

// Animation control of the characters (and the engine's animator they drive).
void RegisterAnimationComponents(eng::ComponentRegistry& registry);

// Every character type: the animation control above, stacks, the player, navigation.
void RegisterCharacterComponents(eng::ComponentRegistry& registry);

}  // namespace game
