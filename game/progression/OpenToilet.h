#pragma once

#include "engine/core/Ref.h"
#include "game/progression/OpenArea.h"

#include <vector>

namespace game {

// Opens the portable toilet: it pops in, the walkable mesh is rebuilt around it once it has
// its full size, and the tutorial camera shows it.
class OpenToilet : public OpenArea {
public:
    eng::Ref<eng::SceneObject> toilet;                       // the toilet; inactive until bought
    std::vector<eng::Ref<eng::SceneObject>> openObjects;  // switched on by the opening

    void Fields(eng::FieldBinder& b) override;
    void Validate(eng::LevelCheck& check) const override;

protected:
    void OnOpen() override;
    void OnOpenLoad() override;
};

}  // namespace game
