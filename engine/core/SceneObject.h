#pragma once

#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace eng {

class Component;
class Scene;
class Runtime;

// A node of the scene: name, stable id, own active flag, parent and children, a transform
// and components. Created and destroyed only through its Scene.
class SceneObject {
public:
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;
    ~SceneObject();

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    int id() const { return id_; }

    bool activeSelf() const { return activeSelf_; }
    // Itself and every ancestor active (and not destroyed).
    bool activeInScene() const { return activeInScene_; }
    // Runs OnEnable/OnDisable (and the first OnCreate) of the subtree before it returns.
    void SetActive(bool active);
    bool destroyed() const { return destroyed_; }

    SceneObject* parent() const { return parent_; }
    const std::vector<SceneObject*>& children() const { return children_; }
    // Direct child by name, or a '/'-separated path of names; nullptr when there is none.
    SceneObject* Find(std::string_view path) const;

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    Scene& scene() const { return scene_; }
    Runtime& runtime() const;

    Ref<SceneObject> ref() { return Ref<SceneObject>(this, life_); }
    const LifeTokenPtr& life() const { return life_; }

    // Attaches a new component. On an object that is active in the scene its OnCreate and
    // OnEnable run before this returns; set fields first by creating the object inactive.
    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T& c = *owned;
        MarkPhaseHooks<T>(c);
        Attach(std::move(owned));
        return c;
    }
    void Attach(std::unique_ptr<Component> component);

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // First live component of T (or a subclass) in attach order.
    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = LiveAs<T>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = LiveAs<T>(c.get())) out.push_back(t);
        return out;
    }
    // Itself first, then children depth-first; inactive objects only when asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInScene_) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (SceneObject* child : children_)
            if (auto* t = child->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !activeInScene_) return;
        for (auto& c : components_)
            if (auto* t = LiveAs<T>(c.get())) out.push_back(t);
        for (SceneObject* child : children_) child->GetComponentsInChildren<T>(out, includeInactive);
    }
    // Itself first, then each ancestor.
    template <class T>
    T* GetComponentInParent() const {
        for (const SceneObject* o = this; o; o = o->parent_)
            if (auto* t = o->GetComponent<T>()) return t;
        return nullptr;
    }

private:
    friend class Scene;
    friend class Transform;
    friend class Component;
    SceneObject(Scene& scene, int id, std::string name);

    template <class T>
    static T* LiveAs(Component* c);
    template <class T>
    static void MarkPhaseHooks(T& c);

    // Moves the object under another parent (nullptr: root); runs activation hooks if its
    // activity in the scene changes.
    void AttachTo(SceneObject* newParent);

    Scene& scene_;
    int id_;
    std::string name_;
    bool activeSelf_ = true;
    bool activeInScene_ = false;
    bool born_ = false;        // creation hooks may run (false while a level is still being built)
    bool inCreation_ = false;  // its OnCreate/OnEnable are running right now
    bool destroyed_ = false;
    SceneObject* parent_ = nullptr;
    std::vector<SceneObject*> children_;
    Transform transform_{*this};
    std::vector<std::unique_ptr<Component>> components_;
    LifeTokenPtr life_ = std::make_shared<LifeToken>();
};

}  // namespace eng

#include "engine/core/Component.h"

namespace eng {
template <class T>
void SceneObject::MarkPhaseHooks(T& c) {
    static_cast<Component&>(c).phaseHooks_ = Component::PhaseHooksOf<T>();
}

template <class T>
T* SceneObject::LiveAs(Component* c) {
    if (c->destroyed()) return nullptr;
    return dynamic_cast<T*>(c);
}
}  // namespace eng
