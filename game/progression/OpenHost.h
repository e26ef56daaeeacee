#pragma once

#include "engine/core/Ref.h"
#include "game/progression/OpenArea.h"

#include <vector>

namespace game {

// Hires a host: the desk or the ride is worked from then on without the player. The host
// pops in and the tutorial camera shows where it stands.
class OpenHost : public OpenArea {
public:
    eng::Ref<eng::SceneObject> host;                       // the hired host; inactive until bought
    std::vector<eng::Ref<eng::SceneObject>> openObjects;  // switched on by the opening

    void Fields(eng::FieldBinder& b) override;
    void Validate(eng::LevelCheck& check) const override;

protected:
    void OnOpen() override;
    void OnOpenLoad() override;
};

}  // namespace game
