#pragma once

#include "engine/core/Component.h"
#include "engine/render/Material.h"

#include <memory>
#include <string>
#include <vector>

namespace eng {

class Scene;

// The level's shared materials by name. Render shapes that name one draw with the same data;
// editing an entry here (through Find) changes every object that still shares it.
class MaterialSet : public Component {
public:
    std::vector<Material> materials;

    void Fields(FieldBinder& b) override;
    void Validate(LevelCheck& c) const override;

    // The shared entry of that name in this set, or nullptr.
    std::shared_ptr<Material> Find(const std::string& name);

    // The first set of the scene, in creation order, that has the name (sets on inactive
    // objects count: a material library is data, not behaviour).
    static std::shared_ptr<Material> FindShared(Scene& scene, const std::string& name);

private:
    // Built on first look-up, after the level has bound the list; handles keep an entry alive
    // for objects that still draw with it after this set is gone.
    std::vector<std::shared_ptr<Material>> shared_;
};

}  // namespace eng
