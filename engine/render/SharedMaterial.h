#pragma once

#include "engine/core/Component.h"
#include "engine/render/Material.h"

#include <memory>
#include <string>

namespace eng {

class Scene;

// One named material of the level, shared by every render shape that names it. A level keeps
// its library on one object with a SharedMaterial component per entry (the object may be
// inactive: a library is data, not behaviour). When two entries share a name, the first in
// creation order wins.
class SharedMaterial : public Component {
public:
    void Fields(FieldBinder& b) override;
    void Validate(LevelCheck& c) const override;

    const std::string& name() const { return data_->name; }
    // The shared data; writing it changes every object that still shares it. Objects hold it
    // by handle, so it outlives this component for those that draw with it.
    const std::shared_ptr<Material>& data() const { return data_; }

    // The first entry of that name in the scene, or nullptr.
    static std::shared_ptr<Material> Find(Scene& scene, const std::string& name);

private:
    std::shared_ptr<Material> data_ = std::make_shared<Material>();
};

}  // namespace eng
