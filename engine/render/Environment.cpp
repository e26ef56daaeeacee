/*
 * Binds and checks the scene's lighting values and gives readers a usable sun direction.
 */
#include "engine/render/Environment.h"

#include "engine/core/Scene.h"
#include "engine/core/FieldBinder.h"
#include "engine/level/LevelError.h"

namespace eng {

void Environment::Fields(FieldBinder& b) {
    b.Field("sunDirection", sunDirection);
    b.Field("sunColor", sunColor);
    b.Field("sunIntensity", sunIntensity);
    b.Field("ambientColor", ambientColor);
    b.Field("skyColor", skyColor);
}

void Environment::Validate(LevelCheck& c) const { c.Require(sunIntensity >= 0, "sunIntensity", "an intensity >= 0"); }

Vec3 Environment::sunDirectionNormalized() const {
    const float len = glm::length(sunDirection);
    // Dividing by a length near zero would give huge or invalid values, hence the fallback. For
    // example, (0, -2, 0) has length 2 and gives (0, -1, 0).
    return len > 1e-6f ? sunDirection / len : Vec3(0, -1, 0);
}

const Environment* Environment::Find(Scene& scene) { return scene.FindFirst<Environment>(); }

}  // namespace eng
