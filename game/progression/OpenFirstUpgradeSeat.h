#pragma once

#include "engine/core/Ref.h"
#include "game/progression/OpenArea.h"

#include <vector>

namespace eng {
class ParticleEffect;
}

namespace game {

// Opens the first extra seat of a ride as a small show: the view blends to the seat through
// its own camera, the seat grows, a burst marks it, and the view comes back to the player.
// Timeline from the last coin: camera at 0 s, the seat grows from 0.6 s to 1.1 s, burst at
// 1.1 s, camera back and the extra objects on at 2.1 s, the next pad at 9.1 s.
class OpenFirstUpgradeSeat : public OpenArea {
public:
    // [Units: s, real] The view settles on the seat before it grows.
    static constexpr double kGrowDelay = 0.6;
    // [Units: s, real] The view stays on the grown seat after the burst.
    static constexpr double kHoldAfterBurst = 1.0;
    // [Units: s, real] From the view's return to the next pad of the chain.
    static constexpr double kNextSeatDelay = 7.0;

    eng::Ref<eng::SceneObject> seat;                      // the seat; inactive until bought
    eng::Ref<eng::SceneObject> scaleCamera;               // a virtual camera's object framing the seat
    eng::Ref<eng::ParticleEffect> seatParticle;           // the burst when the seat has grown
    eng::Ref<eng::SceneObject> nextUpgradeSeat;           // the next pad of the chain, or unset
    std::vector<eng::Ref<eng::SceneObject>> openObjects;  // switched on when the view returns

    void Fields(eng::FieldBinder& b) override;
    void Validate(eng::LevelCheck& check) const override;

protected:
    void OnOpen() override;
    void OnOpenLoad() override;

private:
    void GrowSeat();
    void ReturnView();
};

}  // namespace game
