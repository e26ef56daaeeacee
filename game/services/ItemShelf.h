#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

#include <vector>

namespace game {

class Human;
class StackItem;

// The supply shelf: a fixed row of boxes. A carrier standing in its volume gets copies onto
// its stack, one per pass of at least kGiveInterval, from the front of the row; each slot
// taken shows its box again kRefillDelay later, so the shelf never runs out for good.
class ItemShelf : public eng::Component {
public:
    // [Units: s] The least time between two hand-outs, whoever stands in the volume.
    static constexpr double kGiveInterval = 0.2;
    // [Units: s] How long an emptied slot stays empty.
    static constexpr double kRefillDelay = 5.0;

    std::vector<eng::Ref<StackItem>> itemList;  // the slots in order; an active slot is available
    bool givingItem = false;                    // a hand-out is running; no other starts

    void Fields(eng::FieldBinder& b) override;
    void Validate(eng::LevelCheck& check) const override;
    void OnEnable() override;
    void OnDisable() override;
    void OnBodyStay(eng::Collider& other) override;

    bool IsShelfEmpty() const;

private:
    eng::Routine GiveFoodWithDelay(Human& human);
    eng::Routine ReOpenItem(eng::Ref<eng::SceneObject> item);

    // Slots emptied and not yet shown again. Switching the shelf off ends their refills, so
    // they are shown again when it comes back instead of staying empty for good.
    std::vector<eng::Ref<eng::SceneObject>> refilling_;
};

}  // namespace game
