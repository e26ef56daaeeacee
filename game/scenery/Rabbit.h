#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

#include <vector>

namespace eng {
class Animator;
class NavAgent;
}

namespace game {

// A decorative animal that runs between its places on the walkable ground for ever: it runs
// to a random place, sits a random while, and runs on, never to the place it has just left.
// It takes no part in the park's rules.
class Rabbit : public eng::Component {
public:
    static constexpr const char* kRunState = "Run";
    static constexpr const char* kIdleState = "Idle";

    std::vector<eng::Ref<eng::Transform>> points;  // places it runs between; two or more to move at all
    float minWaitTime = 1;  // [Units: s] [Limit: >= 0] shortest pause at a place
    float maxWaitTime = 3;  // [Units: s] [Limit: >= minWaitTime] longest pause at a place
    // [Units: fraction of the state being left] [Limit: >= 0] Cross-fade between running and
    // sitting.
    float fadeDuration = 0.2f;
    eng::Ref<eng::NavAgent> agent;       // on its own object, looked up before the first frame
    eng::Ref<eng::Animator> animator;    // on its own object, looked up before the first frame
    eng::Ref<eng::Transform> targetPoint;
    int currentPointIndex = 0;
    int previousPointIndex = -1;  // -1 until the first choice
    bool isMoving = false;

    void Fields(eng::FieldBinder& b) override;
    void Validate(eng::LevelCheck& check) const override;
    void OnFirstFrame() override;

    bool ReachedPosition() const;

protected:
    // The animator states of moving between places and of resting at one.
    virtual const char* MovingState() const { return kRunState; }
    virtual const char* RestingState() const { return kIdleState; }

private:
    void ChooseRandomPoint();
    eng::Routine MoveToPoint();
};

}  // namespace game
