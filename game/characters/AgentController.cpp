/*
 * Sends a navigation agent to a point, switching animations on the way. SetAgentDestination starts
 * the walk and a routine that checks each frame for arrival; that routine then sets the idle state
 * and starts a turn to the point's rotation.
 */
#include "game/characters/AgentController.h"

#include "engine/core/Runtime.h"
#include "engine/core/FieldBinder.h"
#include "game/characters/AnimationController.h"
#include "game/characters/Human.h"

#include <algorithm>

namespace game {

void AgentController::Fields(eng::FieldBinder& b) { b.Field("agent", agent); }

void AgentController::OnCreate() {
    // An agent set in level data wins; the lookup only fills a gap.
    if (!agent)
        if (auto* a = GetComponent<eng::NavAgent>()) agent = a->RefAs<eng::NavAgent>();
    // Read once, so Human must already hold its controller by now.
    if (auto* human = GetComponent<Human>()) animController = human->animController;
}

void AgentController::SetAgentDestination(eng::Transform& destinationPoint, AnimState walkState, AnimState idleState) {
    if (animController) animController->SetAnimationState(walkState);
    if (agent) agent->SetDestination(destinationPoint.position());
    destinationTransform = eng::Ref<eng::Transform>(&destinationPoint, destinationPoint.object().life());
    // Drops the check for the previous trip, which could otherwise set its own idle state during
    // this one. The new check starts only after the destination is set.
    StopRoutine(destinationCheckCoroutine);
    destinationCheckCoroutine = StartRoutine(CheckDestinationReached(idleState));
}

void AgentController::SetStaffAgentDestination(eng::Transform& destinationPoint, AnimState walkState, AnimState idleState) {
    if (animController) animController->SetItem(ItemType::SleepEffect, false);
    SetAgentDestination(destinationPoint, walkState, idleState);
}

bool AgentController::ReachedPosition() const {
    // While a path is pending the remaining distance doesn't yet describe the new trip, so it
    // can't count as arrival.
    return agent && agent->isOnNavMesh() && agent->isActiveAndEnabled() &&
           agent->remainingDistanceAtMost(agent->stoppingDistance) && !agent->pathPending();
}

void AgentController::SetAgentEnabled(bool value) {
    if (agent) agent->SetEnabled(value);
}

void AgentController::StopAgent() {
    // Stopped before the path is cleared, so the check cannot take the reset for an arrival.
    StopRoutine(destinationCheckCoroutine);
    if (!agent) return;
    agent->isStopped = false;
    agent->ResetPath();
}

void AgentController::SetAgentSpeed(float value) {
    if (agent) agent->speed = value;
}

eng::Routine AgentController::CheckDestinationReached(AnimState idleState) {
    for (;;) {
        // An agent disabled on the way ends the check without the idle state or the turn.
        if (!AgentEnabled()) co_return;
        if (agent->remainingDistanceAtMost(agent->stoppingDistance) && !agent->pathPending()) break;
        co_await eng::Wait::NextFrame();
    }
    if (animController) animController->SetAnimationState(idleState);
    // The point may have been destroyed on the way: then there is no facing to turn into.
    if (destinationTransform) StartRoutine(RotateAgentSmoothly(destinationTransform->rotation(), kArrivalTurnDuration));
}

eng::Routine AgentController::RotateAgentSmoothly(eng::Quat targetRotation, double duration) {
    if (!AgentEnabled()) co_return;
    const eng::Quat start = transform().rotation();
    double elapsed = 0;
    while (elapsed < duration && AgentEnabled()) {
        elapsed += time().delta();
        // Interpolates from the fixed start, so the pace follows time, not frame count: 0.1 s into
        // a 0.5 s turn gives k = 0.2.
        const float k = static_cast<float>(std::clamp(elapsed / duration, 0.0, 1.0));
        transform().SetRotation(glm::slerp(start, targetRotation, k));
        co_await eng::Wait::NextFrame();
    }
    // Lands exactly on the target; with a duration of 0 the loop is skipped and this line alone
    // does the turn.
    if (AgentEnabled()) transform().SetRotation(targetRotation);
}

}  // namespace game
