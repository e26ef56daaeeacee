/*
 * Binds a stackable object's type, height and last stack position by name.
 */
#include "game/characters/StackItem.h"

#include "engine/core/FieldBinder.h"

namespace game {

void StackItem::Fields(eng::FieldBinder& b) {
    b.Field("itemType", itemType);
    b.Field("height", height);
    b.Field("currentYPos", currentYPos);
}

}  // namespace game
