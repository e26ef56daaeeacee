#pragma once

#include "engine/core/Ref.h"
#include "engine/core/FieldBinder.h"

#include <string>

namespace eng {
class SceneObject;
}

namespace game {

// What the level tool needs of a road generator, whichever kind it is: whether it can run,
// running it, and the start and finish objects it placed. Roads are made at edit time; the
// running game never calls these.
class RoadGenerator {
public:
    virtual ~RoadGenerator() = default;

    // Seeds the generator's own random stream together with its object's id, so a road comes
    // out the same whether it is generated alone or with every other road of the level.
    int seed = 0;

    // Empty when GeneratePath can build a road; otherwise "field: what it must be". GeneratePath
    // does nothing while there is a problem (the game stays silent; the tool reports it).
    virtual std::string Problem() const = 0;
    virtual void GeneratePath() = 0;
    virtual void UpdateStartAndFinish() = 0;
    virtual void RemovePreviousStartAndFinish() = 0;

    virtual eng::Ref<eng::SceneObject> placedStart() const = 0;
    virtual eng::Ref<eng::SceneObject> placedFinish() const = 0;
    virtual const eng::TemplateRef& startTemplate() const = 0;
    virtual const eng::TemplateRef& finishTemplate() const = 0;
};

}  // namespace game
