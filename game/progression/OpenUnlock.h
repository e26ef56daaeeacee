#pragma once

#include "engine/core/Ref.h"
#include "game/progression/OpenArea.h"

#include <vector>

namespace game {

// Opens a ride or any other thing that grows out of the ground. With a `showCamera` the view
// blends to that camera for a while and the extra objects appear when it comes back; without
// one the tutorial camera flies to the new thing.
class OpenUnlock : public OpenArea {
public:
    // [Units: s] How long `showCamera` holds the view before the extra objects appear.
    static constexpr double kShowCameraTime = 2.0;

    eng::Ref<eng::SceneObject> unlockObject;             // what the pad opens; inactive until then
    eng::Ref<eng::SceneObject> showCamera;               // a virtual camera's object, or unset
    std::vector<eng::Ref<eng::SceneObject>> openObjects;   // switched on by the opening
    std::vector<eng::Ref<eng::SceneObject>> closeObjects;  // switched off by the opening

    void Fields(eng::FieldBinder& b) override;
    void Validate(eng::LevelCheck& check) const override;

protected:
    void OnOpen() override;
    void OnOpenLoad() override;
};

}  // namespace game
