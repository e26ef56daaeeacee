#pragma once

#include "engine/core/Ref.h"
#include "game/progression/OpenArea.h"

#include <vector>

namespace game {

// Hires a worker who carries supplies; the worker simply appears and sets to work. It
// neither moves the camera nor changes where people can walk.
class OpenEmployee : public OpenArea {
public:
    eng::Ref<eng::SceneObject> employee;                       // the worker; inactive until bought
    std::vector<eng::Ref<eng::SceneObject>> openObjects;  // switched on by the opening

    void Fields(eng::FieldBinder& b) override;
    void Validate(eng::LevelCheck& check) const override;

protected:
    void OnOpen() override;
    void OnOpenLoad() override;
};

}  // namespace game
