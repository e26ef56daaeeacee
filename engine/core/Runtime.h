#pragma once

#include "engine/core/KeyValueStore.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "engine/core/System.h"
#include "engine/core/Time.h"
#include "engine/core/Tweens.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace eng {

class ComponentRegistry;

// Everything one run of the game owns: the scene, the clocks, the loop, and the services
// that outlive a scene (store, log, random source, and the systems added to it). Tests make
// a fresh one each; nothing carries from one runtime into the next.
class Runtime {
public:
    // [Units: s] Headless runs and tests step the loop at this fixed frame time.
    static constexpr double kHeadlessFrameTime = 1.0 / 60.0;
    // A slow frame runs at most this many fixed steps and drops the rest of its backlog, so
    // one stall cannot snowball into ever longer frames.
    static constexpr int kMaxFixedStepsPerFrame = 8;

    using SceneSource = std::function<void(Runtime&, const std::string& name)>;

    explicit Runtime(std::uint64_t seed = 0);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    Scene& scene() { return *scene_; }
    Time& time() { return time_; }
    Log& log() { return log_; }
    Random& random() { return random_; }
    Tweens& tweens() { return tweens_; }
    RoutineScheduler& routines() { return routines_; }

    bool hasStore() const { return static_cast<bool>(store_); }
    // The persistent store; a runtime without one set gets an in-memory store on first use.
    KeyValueStore& store();
    void SetStore(std::unique_ptr<KeyValueStore> store) { store_ = std::move(store); }

    // The system of type T, made on first use (T must be constructible from Runtime&).
    template <class T>
    T& System() {
        if (T* found = FindSystem<T>()) return *found;
        return InstallAs<T>(std::make_unique<T>(*this));
    }
    template <class T>
    T* FindSystem() const {
        auto it = systemsByType_.find(std::type_index(typeid(T)));
        return it == systemsByType_.end() ? nullptr : static_cast<T*>(it->second);
    }
    // Installs an implementation under the type callers look it up by (an interface). One
    // installed in place of another takes over its place in the loop: the old one stays
    // alive until the runtime ends (a caller may still hold it) but is never run again.
    template <class T, class Impl>
    T& InstallAs(std::unique_ptr<Impl> impl) {
        T& ref = *impl;
        Install(std::type_index(typeid(T)), std::move(impl));
        return ref;
    }
    template <class T>
    T& AddSystem(std::unique_ptr<T> impl) { return InstallAs<T, T>(std::move(impl)); }

    // Runs `fn` on the game thread at the start of the next frame; survives scene loads.
    void Post(std::function<void()> fn);

    // One frame of the loop (see docs/engine-loop.md for the order of its steps).
    void RunFrame(double dt = kHeadlessFrameTime);
    // Frames of `dt` until `seconds` of unscaled time have passed.
    void RunFor(double seconds, double dt = kHeadlessFrameTime);
    void RunFrames(int frames, double dt = kHeadlessFrameTime);

    // Replaces the scene at the end of the current frame (at once outside a frame): every
    // old object gets OnDisable/OnDestroy before any new object's OnCreate.
    void LoadScene(const std::string& name);
    void SetSceneSource(SceneSource source) { sceneSource_ = std::move(source); }
    bool loadPending() const { return pendingScene_.has_value(); }

    // The registry of component types the level loader builds from.
    ComponentRegistry& registry();

    void Destroy(SceneObject& object) { scene_->Destroy(object); }

private:
    void DoLoad(const std::string& name);
    void Install(std::type_index key, std::unique_ptr<eng::System> system);
    template <class Hook>
    void RunSystems(Hook hook);

    Time time_;
    Log log_;
    Random random_;
    std::unique_ptr<KeyValueStore> store_;
    std::unique_ptr<ComponentRegistry> registry_;
    std::vector<std::unique_ptr<eng::System>> systems_;  // every one installed, in install order
    std::vector<eng::System*> running_;                   // those the loop calls, in SystemOrder
    std::unordered_map<std::type_index, eng::System*> systemsByType_;
    RoutineScheduler routines_{*this};
    Tweens tweens_{*this};
    std::unique_ptr<Scene> scene_;
    std::vector<std::function<void()>> posted_;
    std::optional<std::string> pendingScene_;
    SceneSource sceneSource_;
    bool inFrame_ = false;
};

}  // namespace eng
