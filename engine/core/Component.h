#pragma once

#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

#include <cstdint>
#include <functional>
#include <type_traits>
#include <string>
#include <string_view>

namespace eng {

class SceneObject;
class Transform;
class Runtime;
class Scene;
class FieldBinder;
class LevelCheck;
class Collider;
struct Collision;
class Time;
class Log;
class Random;

// Base of every behaviour. Hooks run in this order for one component:
//   OnCreate      once, the first time its object is active in the scene
//   OnEnable      each time it becomes active and enabled
//   OnFirstFrame  once, before its first OnPhysicsStep or OnFrame, once active and enabled
//   OnFrame / OnPhysicsStep
//   OnDisable     each time it stops being active and enabled
//   OnDestroy     once, if OnCreate ran
class Component {
public:
    Component() = default;
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    SceneObject& object() const { return *object_; }
    Transform& transform() const;
    Runtime& runtime() const;
    Scene& scene() const;
    Time& time() const;
    Log& log() const;
    Random& random() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const { return enabledState_; }
    bool destroyed() const { return destroyed_; }

    // The registered type name (set by the level registry; empty for ad-hoc components).
    const std::string& typeName() const { return typeName_; }

    Ref<Component> ref() { return Ref<Component>(this, life_); }
    template <class T>
    Ref<T> RefAs() { return Ref<T>(dynamic_cast<T*>(this), life_); }
    const LifeTokenPtr& life() const { return life_; }
    // Level order, then run-time order: the order components run in within a phase.
    std::uint64_t creationOrder() const { return creationSeq_; }

    // Level data: every field the level may set, and every operation callable by name.
    virtual void Fields(FieldBinder&) {}
    // Checks what level data must hold beyond types (a list that must not be empty, say).
    virtual void Validate(LevelCheck&) const {}
    // Checks what only the started level shows, once every creation hook of the load has run
    // (a navigation mesh baked from the level's ground); a failure refuses the level.
    virtual void ValidateStarted(LevelCheck&) const {}

    // Calls an operation bound in Fields; false when there is none of that name.
    bool CallOperation(std::string_view name);

    // Routines belong to this component, whoever calls StartRoutine: deactivating or
    // destroying its object ends them. On an inactive object nothing runs.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle& handle);
    void StopAllRoutines();

    // Delayed and repeating calls; dropped unfired when this component is destroyed, kept
    // when it is only deactivated.
    void Delay(double seconds, std::function<void()> fn, bool realTime = false);
    // Calls the named operation after `first` seconds and then every `interval` seconds; a
    // `first` of 0 makes the first call inside this call.
    void Repeat(const std::string& operation, double first, double interval, bool realTime = false);
    void CancelRepeat(const std::string& operation);

    template <class T>
    T* GetComponent() const;

    // Lifecycle hooks.
    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnFirstFrame() {}
    virtual void OnFrame() {}
    virtual void OnPhysicsStep() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    // The per-step hooks a type overrides: the loop walks only the components that have
    // something to do in a phase, since most park objects do nothing there. The contact hook
    // stands for the four physics notifications below: a visitor standing in a zone hears
    // one every step, and of its object's components only the zone's own listen. The stay
    // hook is kept apart because it is the one heard every step: most zones only want to know
    // who came and went.
    enum PhaseHooks : unsigned char {
        kNoPhaseHooks = 0,
        kFrameHook = 1,
        kPhysicsStepHook = 2,
        kContactHook = 4,
        kStayHook = 8,
        kAllPhaseHooks = 15
    };
    template <class T>
    static constexpr unsigned char PhaseHooksOf() {
        using Plain = void (Component::*)();
        using Touch = void (Component::*)(Collider&);
        unsigned char hooks = kNoPhaseHooks;
        if constexpr (!std::is_same_v<decltype(&T::OnFrame), Plain>) hooks |= kFrameHook;
        if constexpr (!std::is_same_v<decltype(&T::OnPhysicsStep), Plain>) hooks |= kPhysicsStepHook;
        if constexpr (!std::is_same_v<decltype(&T::OnBodyEnter), Touch> || !std::is_same_v<decltype(&T::OnBodyStay), Touch> ||
                      !std::is_same_v<decltype(&T::OnBodyLeave), Touch> ||
                      !std::is_same_v<decltype(&T::OnCollide), void (Component::*)(Collision&)>)
            hooks |= kContactHook;
        if constexpr (!std::is_same_v<decltype(&T::OnBodyStay), Touch>) hooks |= kStayHook;
        return hooks;
    }
    unsigned char phaseHooks() const { return phaseHooks_; }

    // Physics notifications; `other` is the collider on the far side.
    virtual void OnBodyEnter(Collider& /*other*/) {}
    virtual void OnBodyStay(Collider& /*other*/) {}
    virtual void OnBodyLeave(Collider& /*other*/) {}
    virtual void OnCollide(Collision& /*collision*/) {}

private:
    friend class Scene;
    friend class SceneObject;
    friend class RoutineScheduler;
    friend class ComponentRegistry;

    SceneObject* object_ = nullptr;
    std::uint64_t creationSeq_ = 0;
    std::string typeName_;
    bool enabled_ = true;
    bool created_ = false;        // OnCreate ran
    bool enabledState_ = false;   // OnEnable ran and OnDisable has not
    bool firstFrameDone_ = false;
    bool firstFrameQueued_ = false;
    bool destroyed_ = false;
    // Set where the concrete type is known; one attached from elsewhere is called in both.
    unsigned char phaseHooks_ = kAllPhaseHooks;
    LifeTokenPtr life_ = std::make_shared<LifeToken>();
    std::vector<std::shared_ptr<RoutineState>> routines_;
};

}  // namespace eng

#include "engine/core/SceneObject.h"

namespace eng {
template <class T>
T* Component::GetComponent() const {
    return object_->GetComponent<T>();
}
}  // namespace eng
