/*
 * Keeps the object tree and drives component hooks from creation through the frame phases to
 * destruction. Once an object is born and active, ActivateHooks goes through CreateHooks to
 * EnableHook, which also queues OnFirstFrame. RunPhase skips a component until that first frame
 * has run, so RunPendingFirstFrames must come before the phases meant to reach new components.
 * Destroy runs the closing hooks and unlinks, but memory stays until Reclaim, so raw pointers held
 * by a walk in progress remain readable.
 */
#include "engine/core/Scene.h"

#include "engine/core/Runtime.h"

#include <algorithm>
#include <climits>

namespace eng {

Scene::~Scene() = default;

// Normally one above the highest id seen: with maxId_ at 41 it returns 42. maxId_ is a long long,
// so the comparison and the increment cannot overflow an int.
int Scene::NextRuntimeId() {
    if (maxId_ >= INT_MAX) {
        // Ids past 32 bits would collide with persisted keys; wrap into unused negatives.
        for (int id = -1; id > INT_MIN; --id)
            if (!IdInUse(id)) return id;
    }
    return static_cast<int>(++maxId_);
}

SceneObject& Scene::NewObject(std::string name, SceneObject* parent, int id, bool born) {
    std::unique_ptr<SceneObject> owned(new SceneObject(*this, id, std::move(name)));
    SceneObject& o = *owned;
    objects_.push_back(std::move(owned));
    // A duplicate id makes the map point to the newer object, while the older one stays in
    // objects_.
    byId_[id] = &o;
    maxId_ = std::max<long long>(maxId_, id);
    o.born_ = born;
    o.parent_ = parent;
    if (parent) parent->children_.push_back(&o);
    else roots_.push_back(&o);
    o.activeInScene_ = born && o.activeSelf_ && (!parent || parent->activeInScene_);
    return o;
}

SceneObject& Scene::CreateObject(std::string name, SceneObject* parent) {
    // A child of an unborn parent is unborn too, so its hooks wait for the Birth that covers the
    // parent.
    return NewObject(std::move(name), parent, NextRuntimeId(), parent ? parent->born_ : true);
}

SceneObject& Scene::CreateUnborn(std::string name, SceneObject* parent, int id) {
    return NewObject(std::move(name), parent, id, false);
}

void Scene::Register(Component& c) {
    c.creationSeq_ = nextSeq_++;
    order_.push_back(&c);
    if (c.phaseHooks_ & Component::kFrameHook) framers_.push_back(&c);
    if (c.phaseHooks_ & Component::kPhysicsStepHook) steppers_.push_back(&c);
    for (auto& [type, list] : typeLists_) list->Add(c);
}

void Scene::CollectSubtree(SceneObject& root, std::vector<SceneObject*>& out) {
    out.push_back(&root);
    for (SceneObject* child : root.children_) CollectSubtree(*child, out);
}

// Recomputes flags only, parent before children because each child reads its parent's result.
// Callers compare the flag before and after to decide which hooks to run.
void Scene::RefreshActivity(SceneObject& o) {
    const bool parentActive = !o.parent_ || o.parent_->activeInScene_;
    o.activeInScene_ = o.born_ && !o.destroyed_ && o.activeSelf_ && parentActive;
    for (SceneObject* child : o.children_) RefreshActivity(*child);
}

void Scene::Birth(const std::vector<SceneObject*>& roots) {
    std::vector<SceneObject*> all;
    for (SceneObject* r : roots) CollectSubtree(*r, all);
    // Flags for all the roots are settled before the first hook runs, so a hook on one root
    // already sees the objects of the others as active.
    for (SceneObject* o : all) o->born_ = true;
    for (SceneObject* r : roots) RefreshActivity(*r);
    for (SceneObject* r : roots)
        if (!r->destroyed_) ActivateHooks(*r);
}

void Scene::EnableHook(Component& c) {
    c.enabledState_ = true;
    // The two flags keep a component in the queue at most once, however often it is toggled, and
    // out of it for good after its first frame.
    if (!c.firstFrameDone_ && !c.firstFrameQueued_) {
        c.firstFrameQueued_ = true;
        pendingFirst_.push_back(&c);
    }
    c.OnEnable();
}

void Scene::DisableHook(Component& c) {
    c.enabledState_ = false;
    c.OnDisable();
}

void Scene::CreateHooks(Component& c) {
    SceneObject& o = *c.object_;
    // A component added inside OnCreate or OnEnable re-enters here for the same object; only the
    // outermost call may clear inCreation_, which Destroy reads.
    const bool outer = !o.inCreation_;
    o.inCreation_ = true;
    if (!c.created_) {
        c.created_ = true;
        c.OnCreate();
    }
    // Tested after OnCreate because that hook may have destroyed, disabled or deactivated its
    // owner, or already caused the enable.
    if (!o.destroyed_ && !c.destroyed_ && c.enabled_ && !c.enabledState_ && o.activeInScene_) EnableHook(c);
    if (outer) o.inCreation_ = false;
}

void Scene::ActivateHooks(SceneObject& root) {
    if (!root.activeInScene_) return;
    // The parent's components first, then the children depth-first; a Destroy inside a hook
    // skips everything still to come for that object.
    const std::size_t n = root.components_.size();
    // The count is fixed because a component attached by a hook to this active object gets its own
    // hooks from Attach.
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = root.components_[i].get();
        if (c->destroyed_) continue;
        CreateHooks(*c);
        if (root.destroyed_ || !root.activeInScene_) return;
    }
    // Walks a copy, since a hook may add, move or destroy children and so change children_ during
    // the loop.
    const std::vector<SceneObject*> kids = root.children_;
    for (SceneObject* k : kids) {
        if (k->destroyed_ || k->parent_ != &root) continue;
        ActivateHooks(*k);
        if (root.destroyed_ || !root.activeInScene_) return;
    }
}

void Scene::DeactivateHooks(SceneObject& root) {
    std::vector<SceneObject*> sub;
    CollectSubtree(root, sub);
    for (SceneObject* o : sub) {
        if (o->destroyed_) continue;
        const std::size_t n = o->components_.size();
        for (std::size_t i = 0; i < n; ++i) {
            Component* c = o->components_[i].get();
            if (c->destroyed_) continue;
            c->StopAllRoutines();
            // Activity is read again here because an earlier OnDisable may have switched the
            // object back on.
            if (c->enabledState_ && !o->activeInScene_) DisableHook(*c);
        }
    }
}

void Scene::Destroy(SceneObject& object) {
    if (object.destroyed_) return;
    std::vector<SceneObject*> sub;
    CollectSubtree(object, sub);

    // Every query and handle sees the subtree gone from here on.
    for (SceneObject* o : sub) {
        o->destroyed_ = true;
        o->activeInScene_ = false;
        o->life_->alive = false;
        for (auto& c : o->components_) c->life_->alive = false;
        auto it = byId_.find(o->id_);
        // With a shared id the entry may belong to another object: if two objects have id 7,
        // destroying the older one must leave the newer one findable.
        if (it != byId_.end() && it->second == o) byId_.erase(it);
    }
    // Only the top of the subtree is unlinked; links inside it stay intact for the hooks below.
    if (object.parent_) std::erase(object.parent_->children_, &object);
    else std::erase(roots_, &object);
    object.parent_ = nullptr;

    for (SceneObject* o : sub)
        for (auto& c : o->components_) c->StopAllRoutines();
    // An object destroyed inside its own creation hooks still gets one OnDisable per created
    // component, so set-up done in OnCreate always has its tear-down.
    for (SceneObject* o : sub)
        for (auto& c : o->components_)
            if (c->enabledState_ || (o->inCreation_ && c->created_ && !c->destroyed_)) DisableHook(*c);
    for (SceneObject* o : sub)
        for (auto& c : o->components_)
            if (c->created_ && !c->destroyed_) c->OnDestroy();
    // Set last, because the passes above use this flag to skip components that were already
    // destroyed singly.
    for (SceneObject* o : sub)
        for (auto& c : o->components_) c->destroyed_ = true;
    needsReclaim_ = true;
}

void Scene::Destroy(Component& c) {
    if (c.destroyed_) return;
    c.life_->alive = false;
    c.StopAllRoutines();
    // This clears enabledState_, so RunPhase passes over the component while it still sits in the
    // phase lists.
    if (c.enabledState_) DisableHook(c);
    if (c.created_) c.OnDestroy();
    c.destroyed_ = true;
    needsReclaim_ = true;
}

SceneObject* Scene::FindById(int id) const {
    auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : it->second;
}

// A linear scan in creation order, so the oldest live object wins when names repeat.
SceneObject* Scene::FindByName(std::string_view name) const {
    for (auto& o : objects_)
        if (!o->destroyed_ && o->name_ == name) return o.get();
    return nullptr;
}

std::vector<SceneObject*> Scene::objects() const {
    std::vector<SceneObject*> out;
    out.reserve(objects_.size());
    for (auto& o : objects_)
        if (!o->destroyed_) out.push_back(o.get());
    return out;
}

void Scene::RunPendingFirstFrames() {
    if (pendingFirst_.empty()) return;
    std::vector<Component*> batch;
    // Swapping leaves pendingFirst_ empty, so components enabled by an OnFirstFrame wait for the
    // next call instead of growing the batch being walked.
    batch.swap(pendingFirst_);
    // The queue is in enable order; sorting restores creation order, so sequence numbers 5, 2 run
    // as 2, 5.
    std::sort(batch.begin(), batch.end(),
              [](const Component* a, const Component* b) { return a->creationSeq_ < b->creationSeq_; });
    for (Component* c : batch) {
        c->firstFrameQueued_ = false;
        // One that was switched off again meanwhile is queued anew by its next OnEnable.
        if (c->destroyed_ || !c->enabledState_ || c->firstFrameDone_) continue;
        // Set before the call, so switching off and on inside OnFirstFrame does not queue a second
        // one.
        c->firstFrameDone_ = true;
        c->OnFirstFrame();
    }
}

void Scene::RunPhase(std::vector<Component*>& list, void (Component::*hook)()) {
    // By index over the length at the start: components added by a hook join next phase.
    const std::size_t n = list.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = list[i];
        if (c->enabledState_ && c->firstFrameDone_ && !c->destroyed_) (c->*hook)();
    }
}

void Scene::RunPhysicsStep() { RunPhase(steppers_, &Component::OnPhysicsStep); }

void Scene::RunFrame() { RunPhase(framers_, &Component::OnFrame); }

// Drops raw pointers from the lists first and frees the components after, since the predicates
// read destroyed_ through those pointers. It must not run during a phase walk, whose length was
// fixed at the start.
void Scene::Reclaim() {
    if (!needsReclaim_) return;
    needsReclaim_ = false;
    const auto gone = [](Component* c) { return c->destroyed_; };
    std::erase_if(order_, gone);
    std::erase_if(framers_, gone);
    std::erase_if(steppers_, gone);
    for (auto& [type, list] : typeLists_) list->DropDestroyed();
    std::erase_if(pendingFirst_, [](Component* c) { return c->destroyed_; });
    for (auto& o : objects_)
        if (!o->destroyed_)
            std::erase_if(o->components_, [](const std::unique_ptr<Component>& c) { return c->destroyed_; });
    std::erase_if(objects_, [](const std::unique_ptr<SceneObject>& o) { return o->destroyed_; });
}

void Scene::DestroyAll() {
    // Copied because Destroy erases each root from roots_.
    const std::vector<SceneObject*> roots = roots_;
    for (SceneObject* r : roots) Destroy(*r);
    Reclaim();
    byId_.clear();
    // Run-time ids start again at 1 unless level data reserves higher ones.
    maxId_ = 0;
}

}  // namespace eng
