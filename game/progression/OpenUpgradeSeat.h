#pragma once

#include "engine/core/Ref.h"
#include "game/progression/OpenArea.h"

#include <vector>

namespace game {

// Opens one more seat of a ride. The next pad of the ride's chain of upgrades, if any, comes up
// a few seconds later, so the player sees the seat before the next offer.
class OpenUpgradeSeat : public OpenArea {
public:
    // [Units: s, real] From the seat's opening to the next pad of the chain.
    static constexpr double kNextSeatDelay = 5.0;

    eng::Ref<eng::SceneObject> seat;                      // the seat; inactive until bought
    bool scaleSeat = true;                                // pop the seat in; false shows it plainly
    eng::Ref<eng::SceneObject> nextUpgradeSeat;           // the next pad of the chain, or unset
    std::vector<eng::Ref<eng::SceneObject>> openObjects;  // switched on by the opening

    void Fields(eng::FieldBinder& b) override;
    void Validate(eng::LevelCheck& check) const override;

protected:
    void OnOpen() override;
    void OnOpenLoad() override;
};

}  // namespace game
