#include "game/guidance/CompassCountdown.h"

#include "engine/level/FieldBinder.h"
#include "engine/level/LevelError.h"
#include "game/characters/Player.h"
#include "game/guidance/Compass.h"

namespace game {

void CompassCountdown::Fields(eng::FieldBinder& b) {
    b.Field("duration", duration);
    b.Field("requiredMoney", requiredMoney);
}

void CompassCountdown::Validate(eng::LevelCheck& check) const {
    // A countdown of no length would test the wallet in every frame until it was full enough.
    check.Require(duration > 0, "duration", "a countdown longer than 0 s");
}

void CompassCountdown::OnFirstFrame() { StartRoutine(StartCountdown()); }

eng::Routine CompassCountdown::StartCountdown() {
    co_await eng::Wait::Seconds(duration);
    Player* player = Player::Instance(runtime());
    if (!player || player->money < requiredMoney) {
        StartRoutine(StartCountdown());
        co_return;
    }
    if (Compass* compass = Compass::Instance(runtime())) compass->ShowCompassObjects();
}

}  // namespace game
