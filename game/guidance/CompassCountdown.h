#pragma once

#include "engine/core/Component.h"
#include "engine/core/Routine.h"

namespace game {

// Decides when the compass reminds the player of what is for sale: at the end of every
// countdown it looks at the wallet, and the first time the player holds enough money it shows
// the reminder once. No further countdown follows in that run of the game.
class CompassCountdown : public eng::Component {
public:
    float duration = 90;     // [Units: s] length of one countdown [Limit: >= 0; 0 tests every frame]
    int requiredMoney = 100;  // [Units: money] held at the end of a countdown to show the reminder

    void Fields(eng::FieldBinder& b) override;
    void OnFirstFrame() override;

private:
    eng::Routine StartCountdown();
};

}  // namespace game
