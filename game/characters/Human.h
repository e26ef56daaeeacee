#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "game/characters/AnimationController.h"
#include "game/characters/ItemType.h"

#include <vector>

namespace game {

// Base of every walking character: the stack of carried items in front of it, one kind at a
// time, and the carry pose that follows it.
class Human : public eng::Component {
public:
    // [Units: s] How long an item takes to hop into its place in the stack.
    static constexpr double kHopDuration = 0.25;
    // [Units: world units] How high it hops on the way.
    static constexpr float kHopHeight = 1.0f;

    int capacity = 0;                               // most items carried [Limit: >= 0]
    std::vector<eng::Ref<eng::SceneObject>> itemList;  // bottom first
    eng::Ref<eng::Transform> firstItemPosition;     // anchor of the stack; items become its children
    eng::Ref<AnimationController> animController;

    void Fields(eng::FieldBinder& b) override;

    // Takes an item on top, checking neither capacity nor type (callers do).
    void GetItem(eng::SceneObject& item);
    // The top item, left where it stands under the anchor; nullptr when the stack is empty.
    eng::SceneObject* GiveItem();
    bool IsStackEmpty() const;
    // The kind of the bottom item; None for an empty stack.
    ItemType GetStackType() const;
    bool CanGetItem(ItemType type) const;
    bool IsCapacityAvailable() const;
    const std::vector<eng::Ref<eng::SceneObject>>& GetItemList() const { return itemList; }

protected:
    void SetCarryAnimation();

private:
    // Items destroyed while carried leave the stack without moving the others.
    void DropDeadItems();
    bool IsPlayer() const;
};

}  // namespace game
