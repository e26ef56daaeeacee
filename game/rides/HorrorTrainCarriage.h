#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/particles/ParticleEffect.h"

#include <vector>

namespace game {

class HorrorTrainSeat;

// A horror-train carriage: one trip of four straight legs from the station through the dark
// house and back, after which it lets its own riders off. The four points share the
// carriage's parent, so their local values are applied as the carriage's local values.
class HorrorTrainCarriage : public eng::Component {
public:
    std::vector<eng::Ref<HorrorTrainSeat>> horrorTrainSeats;  // the seats on this carriage
    eng::Ref<eng::SceneObject> particle;        // on for the way back, exit to station
    eng::Ref<eng::ParticleEffect> exitParticle;  // played once on arrival at the exit
    eng::Ref<eng::Transform> entryTurnPos;
    eng::Ref<eng::Transform> entryPos;
    eng::Ref<eng::Transform> exitPos;
    eng::Ref<eng::Transform> exitTurnPos;
    eng::Vec3 startPos{0};  // the station, read before the first frame
    float speed = 2.5f;     // [Units: world units/s] [Limit: > 0] on every leg
    bool isMoving = false;  // from the start of a trip until back at the station

    void Fields(eng::FieldBinder& b) override;
    void Validate(eng::LevelCheck& check) const override;
    void OnFirstFrame() override;

    // Starts a trip; a second call during one is ignored.
    void Move();

private:
    // One straight leg at `speed`, then `then`.
    void Leg(eng::Vec3 to, void (HorrorTrainCarriage::*then)());
    void AtEntryTurn();
    void AtEntry();
    void AtExitTurn();
    void AtStation();
};

}  // namespace game
