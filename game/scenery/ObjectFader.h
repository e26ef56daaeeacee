#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

#include <vector>

namespace eng {
class RenderShape;
}

namespace game {

// A piece of scenery that turns see-through while it hides the player from the camera. The
// camera's FaderCamera asks for the fade; this fades every render shape on its object and
// below it (trees keep their collider on the root and their shapes on children), each through
// its own copy of its material, so nothing else sharing the look fades with it.
class ObjectFader : public eng::Component {
public:
    // [Units: 1/s] [Limit: >= 0] Each frame closes fadeSpeed x frame time (at most all) of the
    // gap to the target alpha; at 10 and 60 frames a second a fade is nearly done in a
    // quarter of a second.
    float fadeSpeed = 10;
    // [Limit: 0 .. 1] Alpha while faded.
    float fadeAmount = 0.5f;
    // Alpha of the first shape's material at start: what the fader returns to, so scenery
    // that is a little see-through by design keeps that.
    float originalOpacity = 1;
    // The shapes whose materials fade, this object's first, then its children depth-first;
    // gathered before the first frame, inactive children included so a part switched on
    // later fades with the rest.
    std::vector<eng::Ref<eng::RenderShape>> mats;
    // Fade requested.
    bool doFade = false;

    void Fields(eng::FieldBinder& b) override;
    void Validate(eng::LevelCheck& check) const override;
    void OnFirstFrame() override;
    void OnFrame() override;

    void SetFade(bool fade) { doFade = fade; }
    // Alpha of the first material now, or originalOpacity before the first frame.
    float alpha() const;
    // Whether the materials are drawn blended now.
    bool transparent() const;
};

}  // namespace game
