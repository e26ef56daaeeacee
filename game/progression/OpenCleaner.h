#pragma once

#include "engine/core/Ref.h"
#include "game/progression/OpenArea.h"

#include <vector>

namespace game {

// Hires the park's cleaner, who pops in where it stands and wanders the paths from then on.
// It neither moves the camera nor changes where people can walk.
class OpenCleaner : public OpenArea {
public:
    eng::Ref<eng::SceneObject> cleaner;                       // the cleaner; inactive until bought
    std::vector<eng::Ref<eng::SceneObject>> openObjects;  // switched on by the opening

    void Fields(eng::FieldBinder& b) override;
    void Validate(eng::LevelCheck& check) const override;

protected:
    void OnOpen() override;
    void OnOpenLoad() override;
};

}  // namespace game
