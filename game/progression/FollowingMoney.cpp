/*
 * Takes a money piece through a burst and a chase each time it is switched on after the first.
 * OnEnable starts a spin and a move as tweens; the end of the move sets isFollowingPlayer, and
 * from then on OnFrame steers toward the player until the piece is close enough to switch itself
 * off. OnDisable clears the flag, so the next flight opens with its burst again.
 */
#include "game/progression/FollowingMoney.h"

#include "engine/core/Runtime.h"
#include "engine/haptics/Haptics.h"
#include "engine/core/FieldBinder.h"
#include "game/characters/Player.h"

#include <glm/glm.hpp>

namespace game {

void FollowingMoney::Fields(eng::FieldBinder& b) {
    b.Field("playerTransform", playerTransform);
    b.Field("isFollowingPlayer", isFollowingPlayer);
    b.Field("firstSpawn", firstSpawn);
}

void FollowingMoney::OnEnable() {
    if (!firstSpawn) {
        // The first switch-on happens inside the pool at creation: only meet the player.
        if (Player* player = Player::Instance(runtime()))
            playerTransform = eng::Ref<eng::Transform>(&player->transform(), player->object().life());
        firstSpawn = true;
        return;
    }
    eng::Tweens& tw = runtime().tweens();
    eng::Random& rng = random();
    // Drawn into locals one by one because C++ leaves the evaluation order of arguments open; this
    // fixes which draw becomes which axis.
    const float rx = rng.Range(0.0f, 360.0f);
    const float ry = rng.Range(0.0f, 360.0f);
    const float rz = rng.Range(0.0f, 360.0f);
    tw.Rotate(transform(), eng::Vec3(rx, ry, rz), kSpinTime, eng::RotateMode::PerEuler);
    const float dx = rng.Range(-kBurstSide, kBurstSide);
    const float dy = rng.Range(kBurstMinRise, kBurstMaxRise);
    const float dz = rng.Range(-kBurstSide, kBurstSide);
    eng::Ref<FollowingMoney> self = RefAs<FollowingMoney>();
    tw.Move(transform(), transform().position() + eng::Vec3(dx, dy, dz), kBurstTime).OnComplete([self] {
        if (FollowingMoney* m = self.get()) m->isFollowingPlayer = true;
    });
}

void FollowingMoney::OnFrame() {
    if (!isFollowingPlayer) return;
    eng::Transform* target = playerTransform.get();
    if (!target) return;
    const eng::Vec3 goal = target->position();
    const eng::Vec3 here = transform().position();
    const eng::Vec3 toGoal = goal - here;
    const float distance = glm::length(toGoal);
    const float step = kFollowSpeed * static_cast<float>(time().delta());
    // Landing on the goal avoids overshoot and a division by zero: a 0.02 s frame gives a step of
    // 0.3 m, so a piece 0.2 m away arrives at once.
    transform().SetPosition(distance <= step ? goal : here + toGoal * (step / distance));
    if (glm::distance(transform().position(), goal) < kArriveDistance) {
        object().SetActive(false);
        eng::Haptics::Pulse(runtime(), eng::HapticPreset::LightImpact, false);
    }
}

void FollowingMoney::OnDisable() { isFollowingPlayer = false; }

}  // namespace game
