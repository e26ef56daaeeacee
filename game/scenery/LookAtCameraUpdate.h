#pragma once

#include "engine/core/Component.h"

namespace game {

// A sign that faces the way the main camera looks, every frame. The camera is placed after
// the frame's behaviours run, so during a camera blend the sign shows the previous frame's
// facing.
class LookAtCameraUpdate : public eng::Component {
public:
    void OnFrame() override;
};

}  // namespace game
