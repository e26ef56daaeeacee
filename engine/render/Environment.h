#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace eng {

class Scene;

// Scene-wide lighting the renderer reads from the first Environment of the scene; a scene
// without one gets these defaults (a clear afternoon).
class Environment : public Component {
public:
    Vec3 sunDirection{-0.35f, -1.0f, 0.45f};  // the way sunlight travels, world space; need not be unit length
    Vec3 sunColor{1.0f, 0.95f, 0.85f};        // RGB, linear
    float sunIntensity = 1.0f;                // [Limit: >= 0]
    Vec3 ambientColor{0.38f, 0.40f, 0.46f};   // RGB light reaching every surface
    Vec3 skyColor{0.55f, 0.76f, 0.96f};       // RGB clear colour behind everything

    void Fields(FieldBinder& b) override;
    void Validate(LevelCheck& c) const override;

    // Unit vector of sunDirection; straight down when it is zero.
    Vec3 sunDirectionNormalized() const;

    // The scene's environment, or nullptr (callers fall back to a default Environment).
    static const Environment* Find(Scene& scene);
};

}  // namespace eng
