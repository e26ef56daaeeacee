#include "game/guidance/TutorialManager.h"

#include "engine/camera/CameraBrain.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/core/Runtime.h"
#include "engine/core/FieldBinder.h"
#include "engine/level/LevelError.h"
#include "game/characters/Player.h"
#include "game/characters/PlayerController.h"

namespace game {

void TutorialManager::Fields(eng::FieldBinder& b) {
    b.Field("focusDuration", focusDuration);
    b.Field("tutorialCamera1", tutorialCamera1);
    b.Field("tutorialCamera2", tutorialCamera2);
    b.Field("playerCamera", playerCamera);
}

void TutorialManager::Validate(eng::LevelCheck& check) const {
    const std::pair<const char*, const eng::Ref<eng::VirtualCamera>*> cameras[] = {
        {"tutorialCamera1", &tutorialCamera1}, {"tutorialCamera2", &tutorialCamera2}};
    for (const auto& [name, camera] : cameras) {
        const eng::VirtualCamera* c = camera->get();
        check.Require(c != nullptr, name, "a virtual camera");
        // The tour places the camera itself; a target of its own would drag the view after a
        // place that moves, and an active camera would steal the view outside tours.
        check.Require(!c->follow && !c->lookAt, name, "a camera without follow or look-at target");
        check.Require(!c->object().activeSelf(), name, "a camera whose object starts inactive");
    }
    check.Require(tutorialCamera1.get() != tutorialCamera2.get(), "tutorialCamera2", "a camera other than tutorialCamera1");
    // A blend as long as the hold never arrives: the view would turn back before it got there.
    // The level is still loading, so nothing counts as active in the scene yet.
    for (const eng::CameraBrain* brain : scene().FindAll<eng::CameraBrain>(true))
        check.Require(brain->defaultBlend == 0 || brain->defaultBlend < focusDuration, "focusDuration",
                      "a hold longer than the camera brain's blend of " + std::to_string(brain->defaultBlend) + " s");
}

void TutorialManager::AddNewTutorialObject(eng::Transform& newObject) {
    tutorialObjects.push_back(eng::Ref<eng::Transform>(&newObject, newObject.object().life()));
    if (tutorialObjects.size() == 1) StartRoutine(RunTutorial());
}

void TutorialManager::LockToTarget(eng::Transform& target) {
    currentTutorialCamera = currentTutorialCamera.get() == tutorialCamera1.get() ? tutorialCamera2 : tutorialCamera1;
    if (eng::VirtualCamera* camera = currentTutorialCamera.get())
        camera->transform().SetPosition(target.position() + camera->GetFollowOffset());
}

void TutorialManager::SetPlayerCanMove(bool value) {
    Player* player = Player::Instance(runtime());
    PlayerController* controller = player ? player->GetComponent<PlayerController>() : nullptr;
    if (controller) controller->SetCanMove(value);
}

void TutorialManager::SetCurrentCameraActive(bool value) {
    if (eng::VirtualCamera* camera = currentTutorialCamera.get()) camera->object().SetActive(value);
}

eng::Routine TutorialManager::RunTutorial() {
    tutorialRunning = true;
    SetPlayerCanMove(false);
    co_await eng::Wait::Seconds(kLeadIn);

    // Starting from the first camera makes the first place show through the second.
    currentTutorialCamera = tutorialCamera1;
    // The length is read afresh each time: places queued during a hold join this tour.
    for (std::size_t index = 0; index < tutorialObjects.size(); ++index) {
        eng::Transform* place = tutorialObjects[index].get();
        // A place destroyed while it waited has nowhere to show: it costs no hold.
        if (!place) continue;
        LockToTarget(*place);
        SetCurrentCameraActive(true);
        co_await eng::Wait::Seconds(focusDuration);
        SetCurrentCameraActive(false);
    }
    SetCurrentCameraActive(false);
    tutorialObjects.clear();
    SetPlayerCanMove(true);
    tutorialRunning = false;
}

}  // namespace game
