#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace game {

class ObjectFader;

// On the camera's object: every frame finds the first solid thing on the line from the camera
// to the player and has it fade if it can, so the player is never lost behind scenery. One
// object is faded at a time; it returns as soon as something else (the player included) is
// first on the line, and stays faded while the line hits nothing at all.
class FaderCamera : public eng::Component {
public:
    // [Units: m] [Limit: >= 0] Height above the player's feet the line aims at: about the
    // chest, so a low fence that only grazes the player's feet does not fade while the player
    // is in plain view.
    static constexpr float kDefaultAimHeight = 1.2f;

    eng::Ref<ObjectFader> objectFader;
    eng::Ref<eng::Transform> playerTransform;
    float aimHeight = kDefaultAimHeight;  // [Units: m] [Limit: >= 0] see kDefaultAimHeight

    void Fields(eng::FieldBinder& b) override;
    void Validate(eng::LevelCheck& check) const override;
    void OnFrame() override;
};

}  // namespace game
