/*
 * Drives the rabbit with one endless routine: run, wait for arrival, rest for a random time,
 * choose the next place. OnFirstFrame looks up the agent and animator, then starts the routine
 * only when there are enough places. The choice hands its destination to the agent, and
 * ReachedPosition polls that same agent once a frame.
 */
#include "game/scenery/Rabbit.h"

#include "engine/animation/Animator.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/FieldBinder.h"
#include "engine/level/LevelError.h"
#include "engine/navigation/NavAgent.h"

namespace game {

namespace {
// Running between places needs two of them: with one there is no other place to go, and
// drawing "a different one" would never end.
constexpr std::size_t kPointsToMove = 2;
}  // namespace

void Rabbit::Fields(eng::FieldBinder& b) {
    b.Field("points", points);
    b.Field("minWaitTime", minWaitTime);
    b.Field("maxWaitTime", maxWaitTime);
    b.Field("fadeDuration", fadeDuration);
}

void Rabbit::Validate(eng::LevelCheck& check) const {
    check.Require(object().GetComponent<eng::NavAgent>() != nullptr, "", "a NavAgent on the rabbit's object");
    check.Require(object().GetComponent<eng::Animator>() != nullptr, "", "an Animator on the rabbit's object");
    check.Require(minWaitTime >= 0, "minWaitTime", "a number >= 0");
    check.Require(maxWaitTime >= minWaitTime, "maxWaitTime", "a number >= minWaitTime");
    check.Require(fadeDuration >= 0, "fadeDuration", "a number >= 0");
}

void Rabbit::OnFirstFrame() {
    if (auto* a = GetComponent<eng::NavAgent>()) agent = a->RefAs<eng::NavAgent>();
    if (auto* a = GetComponent<eng::Animator>()) animator = a->RefAs<eng::Animator>();
    if (points.size() < kPointsToMove) {
        // Too few places to run between: it sits where the level put it.
        isMoving = false;
        if (animator) animator->CrossFade(RestingState(), fadeDuration);
        return;
    }
    // The first place is chosen before the routine starts, because the loop opens by waiting for
    // arrival and chooses again only after a rest.
    ChooseRandomPoint();
    StartRoutine(MoveToPoint());
}

void Rabbit::ChooseRandomPoint() {
    const int count = static_cast<int>(points.size());
    // Draws again until the index differs from the last one: after place 1 of 3, only 0 or 2 is
    // accepted. The initial -1 matches no index, so the first draw always passes.
    do {
        currentPointIndex = random().Range(0, count);
    } while (currentPointIndex == previousPointIndex);
    previousPointIndex = currentPointIndex;
    targetPoint = points[static_cast<std::size_t>(currentPointIndex)];
    if (agent && targetPoint) agent->SetDestination(targetPoint->position());
}

// A pending path does not count as arrival, since the distance may not yet belong to the new
// destination. Without an agent this stays false, and the rabbit never leaves its moving state.
bool Rabbit::ReachedPosition() const {
    return agent && agent->isOnNavMesh() && agent->isActiveAndEnabled() &&
           agent->remainingDistanceAtMost(agent->stoppingDistance) && !agent->pathPending();
}

eng::Routine Rabbit::MoveToPoint() {
    for (;;) {
        if (animator) animator->CrossFade(MovingState(), fadeDuration);
        isMoving = true;
        while (!ReachedPosition()) co_await eng::Wait::NextFrame();

        if (animator) animator->CrossFade(RestingState(), fadeDuration);
        isMoving = false;
        co_await eng::Wait::Seconds(random().Range(minWaitTime, maxWaitTime));

        ChooseRandomPoint();
    }
}

}  // namespace game
