#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/navigation/NavAgent.h"
#include "game/characters/AnimState.h"

namespace game {

class AnimationController;

// The only way customers and workers walk: sends the character to a point with a walk pose,
// watches every frame for arrival, then plays the idle pose and turns into the point's facing.
class AgentController : public eng::Component {
public:
    // [Units: s] The turn into the destination's facing after arrival.
    static constexpr double kArrivalTurnDuration = 0.3;

    eng::Ref<eng::NavAgent> agent;
    eng::Ref<AnimationController> animController;
    eng::Ref<eng::Transform> destinationTransform;
    eng::RoutineHandle destinationCheckCoroutine;

    void Fields(eng::FieldBinder& b) override;
    void OnCreate() override;

    void SetAgentDestination(eng::Transform& destinationPoint, AnimState walkState, AnimState idleState);
    void SetStaffAgentDestination(eng::Transform& destinationPoint, AnimState walkState, AnimState idleState);
    bool ReachedPosition() const;
    void SetAgentEnabled(bool value);
    void StopAgent();
    void SetAgentSpeed(float value);

private:
    bool AgentEnabled() const { return agent && agent->enabled(); }
    eng::Routine CheckDestinationReached(AnimState idleState);
    eng::Routine RotateAgentSmoothly(eng::Quat targetRotation, double duration);
};

}  // namespace game
