#pragma once

#include "engine/core/Component.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace eng {

// Maps the type names written in level data to component factories.
// A name means one type and a type has one name: saves, level files and copies of live
// objects find a type by its name and write a component's name from its type, so a second
// registration of either is a mistake in the start-up code and throws std::logic_error
// there, before any level is read.
class ComponentRegistry {
public:
    template <class T>
    void Add(const std::string& name) {
        AddFactory(name, std::type_index(typeid(T)), [] {
            auto c = std::unique_ptr<Component>(new T());
            c->phaseHooks_ = Component::PhaseHooksOf<T>();
            return c;
        });
    }
    bool Has(const std::string& name) const { return factories_.count(name) != 0; }
    // A fresh component with its defaults, or nullptr for an unknown name.
    std::unique_ptr<Component> Create(const std::string& name) const;
    // The registered name of a live component's type; empty when unregistered.
    std::string NameOf(const Component& c) const;
    std::vector<std::string> Names() const;

    // Object-level shorthand in level data: the key's value is the fields of a component of
    // that type (`"render": {...}` for a render shape).
    void AddObjectKey(const std::string& key, const std::string& componentType) { objectKeys_[key] = componentType; }
    const std::map<std::string, std::string>& objectKeys() const { return objectKeys_; }

private:
    using Factory = std::function<std::unique_ptr<Component>()>;
    void AddFactory(const std::string& name, std::type_index type, Factory factory);

    std::map<std::string, Factory> factories_;
    std::unordered_map<std::type_index, std::string> names_;
    std::map<std::string, std::string> objectKeys_;
};

}  // namespace eng
