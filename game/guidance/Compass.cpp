#include "game/guidance/Compass.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "game/guidance/TutorialManager.h"

#include <algorithm>

namespace game {

void Compass::AddCompassObject(eng::Transform& compassObject) {
    compassObjects.push_back(eng::Ref<eng::Transform>(&compassObject, compassObject.object().life()));
}

void Compass::RemoveCompassObject(eng::Transform& compassObject) {
    auto it = std::find_if(compassObjects.begin(), compassObjects.end(),
                           [&](const eng::Ref<eng::Transform>& t) { return t.get() == &compassObject; });
    if (it != compassObjects.end()) compassObjects.erase(it);
}

void Compass::ShowCompassObjects() {
    TutorialManager* tour = TutorialManager::Instance(runtime());
    if (!tour || tour->tutorialRunning) return;
    // Copied first: queueing the first place starts the tour at once, and nothing it runs
    // may change the list under this loop.
    const std::vector<eng::Ref<eng::Transform>> places = compassObjects;
    for (const auto& place : places)
        if (eng::Transform* t = place.get()) tour->AddNewTutorialObject(*t);
}

}  // namespace game
