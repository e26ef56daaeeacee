#pragma once

#include "engine/core/Component.h"

namespace game {

// A sign that faces the way the main camera looks, set once before its first frame: it keeps
// that facing however the view turns later.
class LookAtCamera : public eng::Component {
public:
    void OnFirstFrame() override;

    // Gives `sign`'s object the main camera's world rotation; nothing without a camera.
    static void FaceMainCamera(eng::Component& sign);
};

}  // namespace game
