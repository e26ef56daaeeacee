#pragma once

#include "engine/core/Ref.h"
#include "game/progression/OpenArea.h"

#include <vector>

namespace game {

// Opens a food stand: it rises out of the ground, the walkable mesh is rebuilt around it once
// it has its full height, and the tutorial camera shows it.
class OpenFoodStand : public OpenArea {
public:
    eng::Ref<eng::SceneObject> foodStand;                  // the stand; inactive until bought
    std::vector<eng::Ref<eng::SceneObject>> openObjects;   // switched on by the opening
    std::vector<eng::Ref<eng::SceneObject>> closeObjects;  // switched off by the opening

    void Fields(eng::FieldBinder& b) override;
    void Validate(eng::LevelCheck& check) const override;

protected:
    void OnOpen() override;
    void OnOpenLoad() override;
};

}  // namespace game
