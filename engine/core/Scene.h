#pragma once

#include "engine/core/SceneObject.h"

#include <cstdint>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace eng {

class Runtime;

// Owns the scene objects of a runtime and runs the component phases. The lists it walks are
// never reordered or shrunk during a walk: objects created mid-phase join from the next
// phase, destroyed ones are skipped at once and reclaimed at the end of the frame.
class Scene {
public:
    explicit Scene(Runtime& runtime) : runtime_(runtime) {}
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    Runtime& runtime() const { return runtime_; }
    const std::string& name() const { return name_; }

    // A new object (active, at the root unless a parent is given) with a fresh run-time id.
    SceneObject& CreateObject(std::string name, SceneObject* parent = nullptr);

    // Ends the object and its subtree at once for every query and handle; OnDisable and
    // OnDestroy run before this returns; memory goes at the end of the frame.
    void Destroy(SceneObject& object);
    void Destroy(Component& component);

    SceneObject* FindById(int id) const;
    SceneObject* FindByName(std::string_view name) const;
    // First component of T (or a subclass), in creation order, whose object is active in the
    // scene; the component's own enabled flag does not matter.
    template <class T>
    T* FindFirst() const {
        for (const auto& [c, t] : OfType<T>().items)
            if (!c->destroyed() && c->object().activeInScene()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindAll(bool includeInactive = false) const {
        std::vector<T*> out;
        for (const auto& [c, t] : OfType<T>().items)
            if (!c->destroyed() && (includeInactive || c->object().activeInScene())) out.push_back(t);
        return out;
    }

    const std::vector<SceneObject*>& roots() const { return roots_; }
    // Every live object, in creation order.
    std::vector<SceneObject*> objects() const;
    std::size_t componentCount() const { return order_.size(); }

    // --- used by the loop and the level loader ---
    void RunPendingFirstFrames();
    void RunPhysicsStep();
    void RunFrame();
    void Reclaim();
    void DestroyAll();
    void SetName(std::string name) { name_ = std::move(name); }

    // Builds objects whose creation hooks wait until Birth: a level or template is wired up
    // completely (references included) before any of its OnCreate runs.
    SceneObject& CreateUnborn(std::string name, SceneObject* parent, int id);
    void Birth(const std::vector<SceneObject*>& roots);
    // Ids from level data; run-time ids are handed out above the highest one seen.
    bool IdInUse(int id) const { return byId_.count(id) != 0; }
    int NextRuntimeId();
    void ReserveIdsUpTo(int id) { if (id > maxId_) maxId_ = id; }

private:
    friend class SceneObject;
    friend class Component;

    // Every component of T (or a subclass) in creation order, already cast. Systems look up
    // their components every frame, so a list, once asked for, is kept up to date as
    // components are registered and reclaimed rather than scanned again.
    struct TypeListBase {
        virtual ~TypeListBase() = default;
        virtual void Add(Component& c) = 0;
        virtual void DropDestroyed() = 0;
    };
    template <class T>
    struct TypeList final : TypeListBase {
        std::vector<std::pair<Component*, T*>> items;
        void Add(Component& c) override {
            if (T* t = dynamic_cast<T*>(&c)) items.emplace_back(&c, t);
        }
        void DropDestroyed() override {
            std::erase_if(items, [](const auto& item) { return item.first->destroyed(); });
        }
    };
    template <class T>
    const TypeList<T>& OfType() const {
        const std::type_index key(typeid(T));
        auto it = typeLists_.find(key);
        if (it == typeLists_.end()) {
            auto list = std::make_unique<TypeList<T>>();
            for (Component* c : order_) list->Add(*c);
            it = typeLists_.emplace(key, std::move(list)).first;
        }
        return static_cast<const TypeList<T>&>(*it->second);
    }
    void RunPhase(std::vector<Component*>& list, void (Component::*hook)());

    SceneObject& NewObject(std::string name, SceneObject* parent, int id, bool born);
    void Register(Component& c);
    void RefreshActivity(SceneObject& root);
    void ActivateHooks(SceneObject& root);
    void DeactivateHooks(SceneObject& root);
    void CreateHooks(Component& c);
    void EnableHook(Component& c);
    void DisableHook(Component& c);
    void CollectSubtree(SceneObject& root, std::vector<SceneObject*>& out);

    Runtime& runtime_;
    std::string name_;
    std::vector<std::unique_ptr<SceneObject>> objects_;
    std::vector<SceneObject*> roots_;
    std::vector<Component*> order_;         // creation order
    std::vector<Component*> framers_;       // those of order_ whose type has an OnFrame
    std::vector<Component*> steppers_;      // those of order_ whose type has an OnPhysicsStep
    std::vector<Component*> pendingFirst_;  // waiting for OnFirstFrame
    std::unordered_map<int, SceneObject*> byId_;
    mutable std::unordered_map<std::type_index, std::unique_ptr<TypeListBase>> typeLists_;
    std::uint64_t nextSeq_ = 1;
    long long maxId_ = 0;
    bool needsReclaim_ = false;
};

}  // namespace eng
