#pragma once

#include "engine/core/Component.h"
#include "game/characters/ItemType.h"

namespace game {

// A visual attached to a character (a sleep effect, say) that its AnimationController
// shows and hides by type.
class HumanItem : public eng::Component {
public:
    ItemType itemType = ItemType::None;

    void Fields(eng::FieldBinder& b) override;
    ItemType GetItemType() const { return itemType; }
};

}  // namespace game
