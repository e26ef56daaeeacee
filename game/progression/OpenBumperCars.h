#pragma once

#include "engine/core/Ref.h"
#include "game/progression/OpenArea.h"

#include <vector>

namespace game {

// Opens the bumper-car arena. The arena rises out of the ground, but its cars must not grow
// with it: they are taken out from under it and held still where they stand (they are bodies
// the physics would drop onto the flattened floor), and go back under the arena, in place,
// once it has its full height.
class OpenBumperCars : public OpenArea {
public:
    eng::Ref<eng::SceneObject> unlockObject;               // the arena; inactive until bought
    std::vector<eng::Ref<eng::SceneObject>> bumperCars;    // the cars, children of the arena
    std::vector<eng::Ref<eng::SceneObject>> openObjects;   // switched on by the opening
    std::vector<eng::Ref<eng::SceneObject>> closeObjects;  // switched off by the opening

    void Fields(eng::FieldBinder& b) override;
    void Validate(eng::LevelCheck& check) const override;

protected:
    void OnOpen() override;
    void OnOpenLoad() override;
};

}  // namespace game
