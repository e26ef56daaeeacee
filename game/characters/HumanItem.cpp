/*
 * Binds the type by which AnimationController picks this visual.
 */
#include "game/characters/HumanItem.h"

namespace game {

void HumanItem::Fields(eng::FieldBinder& b) { b.Field("itemType", itemType); }

}  // namespace game
