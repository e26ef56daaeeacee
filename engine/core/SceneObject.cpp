/*
 * Changes an object's state and links, then leaves the hooks to its Scene. SetActive and AttachTo
 * share one pattern: note the old activity, refresh the subtree's flags, and run hooks only if
 * this object's own activity changed.
 */
#include "engine/core/SceneObject.h"

#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"

#include <algorithm>

namespace eng {

SceneObject::SceneObject(Scene& scene, int id, std::string name) : scene_(scene), id_(id), name_(std::move(name)) {}

SceneObject::~SceneObject() {
    // Life tokens are shared and can outlive the object, so they are cleared here even when
    // Scene::Destroy never ran.
    life_->alive = false;
    for (auto& c : components_) c->life_->alive = false;
}

Runtime& SceneObject::runtime() const { return scene_.runtime(); }

void SceneObject::SetActive(bool active) {
    if (destroyed_ || activeSelf_ == active) return;
    const bool was = activeInScene_;
    activeSelf_ = active;
    scene_.RefreshActivity(*this);
    if (!was && activeInScene_) scene_.ActivateHooks(*this);
    else if (was && !activeInScene_) scene_.DeactivateHooks(*this);
}

SceneObject* SceneObject::Find(std::string_view path) const {
    const SceneObject* cur = this;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const SceneObject* next = nullptr;
        for (SceneObject* c : cur->children_)
            if (!c->destroyed_ && c->name_ == part) { next = c; break; }
        if (!next) return nullptr;
        cur = next;
        // For "a/b" the first pass finds child "a" and leaves "b". An empty path returns this
        // object, and a trailing slash is ignored.
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<SceneObject*>(cur);
}

void SceneObject::Attach(std::unique_ptr<Component> component) {
    Component& c = *component;
    c.object_ = this;
    // Registration and storage precede the hooks, so OnCreate can already find its component
    // through the scene and the object.
    scene_.Register(c);
    components_.push_back(std::move(component));
    if (born_ && activeInScene_) scene_.CreateHooks(c);
}

void SceneObject::AttachTo(SceneObject* newParent) {
    if (newParent == parent_ || destroyed_) return;
    // Refuse cycles: an object cannot become a child of its own descendant.
    for (SceneObject* p = newParent; p; p = p->parent_)
        if (p == this) return;
    if (parent_) std::erase(parent_->children_, this);
    else std::erase(scene_.roots_, this);
    parent_ = newParent;
    if (parent_) parent_->children_.push_back(this);
    else scene_.roots_.push_back(this);
    // Relinking has not touched the flag yet, so this is still the activity under the old parent.
    const bool was = activeInScene_;
    scene_.RefreshActivity(*this);
    if (!was && activeInScene_) scene_.ActivateHooks(*this);
    else if (was && !activeInScene_) scene_.DeactivateHooks(*this);
}

}  // namespace eng
