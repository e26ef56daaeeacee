#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace game {

// One flying money piece: bursts out of a pile, then homes in on the player and returns to
// the pool on arrival.
class FollowingMoney : public eng::Component {
public:
    static constexpr float kFollowSpeed = 15.0f;     // [Units: m/s] outruns the player's walk of 4
    static constexpr float kArriveDistance = 0.1f;   // [Units: m]
    static constexpr double kSpinTime = 0.4;         // [Units: s]
    static constexpr double kBurstTime = 0.5;        // [Units: s]
    static constexpr float kBurstSide = 1.0f;        // [Units: m] sideways spread, either way
    static constexpr float kBurstMinRise = 2.0f;     // [Units: m]
    static constexpr float kBurstMaxRise = 4.0f;     // [Units: m]

    eng::Ref<eng::Transform> playerTransform;
    bool isFollowingPlayer = false;
    bool firstSpawn = false;

    void Fields(eng::FieldBinder& b) override;
    void OnEnable() override;
    void OnFrame() override;
    void OnDisable() override;
};

}  // namespace game
