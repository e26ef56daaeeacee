#pragma once

#include "engine/core/Component.h"
#include "game/characters/ItemType.h"

namespace game {

// Marks an object as stackable and remembers where it sits in the stack it last joined.
class StackItem : public eng::Component {
public:
    ItemType itemType = ItemType::None;
    float height = 1.0f;       // [Units: world units] vertical space in a stack [Limit: >= 0]
    float currentYPos = 0.0f;  // [Units: world units] local height in the stack it was last added to

    void Fields(eng::FieldBinder& b) override;

    ItemType GetItemType() const { return itemType; }
    float GetHeight() const { return height; }
    float GetCurrentYPos() const { return currentYPos; }
    void SetCurrentYPos(float y) { currentYPos = y; }
};

}  // namespace game
