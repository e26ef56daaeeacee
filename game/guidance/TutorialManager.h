#pragma once

#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "game/core/Singleton.h"

#include <vector>

namespace eng {
class Transform;
class VirtualCamera;
}  // namespace eng

namespace game {

// Shows the player where something new is: takes the view and the controls away, flies the
// view to each queued place in turn, holds it there, and gives both back once the queue is
// done. Two tutorial cameras take turns, so each move from place to place is a blend between
// them; the player's camera stays active underneath and wins back the view when both are off.
class TutorialManager : public Singleton<TutorialManager> {
public:
    // [Units: s] Before the first place: the controls go at once, the view follows after.
    static constexpr double kLeadIn = 0.5;

    std::vector<eng::Ref<eng::Transform>> tutorialObjects;  // the tour queue; cleared when a tour ends
    float focusDuration = 1;      // [Units: s] hold on each place [Limit: >= 0]
    bool tutorialRunning = false;  // a tour is under way
    eng::Ref<eng::VirtualCamera> tutorialCamera1;
    eng::Ref<eng::VirtualCamera> tutorialCamera2;
    eng::Ref<eng::VirtualCamera> playerCamera;  // never switched by the tour
    eng::Ref<eng::VirtualCamera> currentTutorialCamera;

    void Fields(eng::FieldBinder& b) override;
    void Validate(eng::LevelCheck& check) const override;

    // Queues a place; the first place on an empty queue starts a tour, later ones join it.
    void AddNewTutorialObject(eng::Transform& newObject);

private:
    eng::Routine RunTutorial();
    // Switches to the other tutorial camera and places it at the target; activation is the tour's.
    void LockToTarget(eng::Transform& target);
    void SetPlayerCanMove(bool value);
    void SetCurrentCameraActive(bool value);
};

}  // namespace game
