/*
 * Keeps two maps in step, name to factory and C++ type to name, so components can be created from
 * level data and named again from a live object. Add in the header supplies the factory and the
 * phase hooks; Create stamps the name on the result.
 */
#include "engine/core/ComponentRegistry.h"

#include "engine/core/Runtime.h"

#include <stdexcept>

namespace eng {

void ComponentRegistry::AddFactory(const std::string& name, std::type_index type, Factory factory) {
    // Both checks come before either insertion, so a rejected registration leaves the maps
    // unchanged.
    if (factories_.count(name))
        throw std::logic_error("component type name \"" + name + "\" is registered twice");
    if (auto it = names_.find(type); it != names_.end())
        throw std::logic_error("component type \"" + it->second + "\" cannot also be registered as \"" + name + "\"");
    factories_.emplace(name, std::move(factory));
    names_.emplace(type, name);
}

std::unique_ptr<Component> ComponentRegistry::Create(const std::string& name) const {
    auto it = factories_.find(name);
    if (it == factories_.end()) return nullptr;
    auto c = it->second();
    c->typeName_ = name;
    return c;
}

std::string ComponentRegistry::NameOf(const Component& c) const {
    if (!c.typeName().empty()) return c.typeName();
    // Reached by components not made through Create; typeid sees the dynamic type, so a base
    // reference is enough.
    auto it = names_.find(std::type_index(typeid(c)));
    return it == names_.end() ? std::string() : it->second;
}

std::vector<std::string> ComponentRegistry::Names() const {
    std::vector<std::string> out;
    // The map is ordered, so the names come out sorted.
    for (auto& [name, f] : factories_) out.push_back(name);
    return out;
}

std::string RegisteredTypeName(const Component& c) { return c.runtime().registry().NameOf(c); }

}  // namespace eng
