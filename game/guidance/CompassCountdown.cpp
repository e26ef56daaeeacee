/*
 * Waits out a countdown in a routine, then either starts a fresh one or asks the compass for its
 * tour and ends.
 */
#include "game/guidance/CompassCountdown.h"

#include "engine/core/FieldBinder.h"
#include "game/characters/Player.h"
#include "game/guidance/Compass.h"

namespace game {

void CompassCountdown::Fields(eng::FieldBinder& b) {
    b.Field("duration", duration);
    b.Field("requiredMoney", requiredMoney);
}

void CompassCountdown::OnFirstFrame() { StartRoutine(StartCountdown()); }

eng::Routine CompassCountdown::StartCountdown() {
    co_await eng::Wait::Seconds(duration);
    Player* player = Player::Instance(runtime());
    // A missing player counts as too poor, and holding exactly requiredMoney is enough.
    if (!player || player->money < requiredMoney) {
        StartRoutine(StartCountdown());
        co_return;
    }
    if (Compass* compass = Compass::Instance(runtime())) compass->ShowCompassObjects();
}

}  // namespace game
