/*
 * Looks up materials by name in a list loaded from level data. The list itself is only the source:
 * the first lookup copies each entry into a shared handle, and callers get those handles, so
 * objects using one name see the same data.
 */
#include "engine/render/MaterialSet.h"

#include "engine/core/Scene.h"
#include "engine/level/FieldBinder.h"
#include "engine/level/LevelError.h"

#include <set>

namespace eng {

void MaterialSet::Fields(FieldBinder& b) { b.Field("materials", materials); }

void MaterialSet::Validate(LevelCheck& c) const {
    std::set<std::string> names;
    for (std::size_t i = 0; i < materials.size(); ++i) {
        const std::string at = "materials/" + std::to_string(i) + "/name";
        c.Require(!materials[i].name.empty(), at, "a material name");
        // insert reports false in second for a name already present, so of two entries called
        // "Grass" the later one is flagged.
        c.Require(names.insert(materials[i].name).second, at, "a name not used by another material of the set");
        c.Require(materials[i].queue >= 0, "materials/" + std::to_string(i) + "/queue", "a draw queue >= 0");
    }
}

std::shared_ptr<Material> MaterialSet::Find(const std::string& name) {
    // Equal counts mean the copies exist: with three materials and an empty shared_, three copies
    // are made, and the next lookup reuses them.
    if (shared_.size() != materials.size()) {
        shared_.clear();
        for (const Material& m : materials) shared_.push_back(std::make_shared<Material>(m));
    }
    for (auto& m : shared_)
        if (m->name == name) return m;
    return nullptr;
}

std::shared_ptr<Material> MaterialSet::FindShared(Scene& scene, const std::string& name) {
    for (MaterialSet* set : scene.FindAll<MaterialSet>(true))
        if (auto m = set->Find(name)) return m;
    return nullptr;
}

}  // namespace eng
