#pragma once

namespace eng {

class Runtime;

// A runtime-wide part of the engine (physics world, navigation, animators, audio, camera
// brain) that the loop calls at fixed points. Systems of one phase run in the order they
// were added to the runtime.
class System {
public:
    explicit System(Runtime& runtime) : runtime_(runtime) {}
    virtual ~System() = default;
    System(const System&) = delete;
    System& operator=(const System&) = delete;

    Runtime& runtime() const { return runtime_; }

    // Loop step 1, after the clocks advance: work finished elsewhere joins the game thread.
    virtual void OnFrameBegin() {}
    // Loop step 2, inside every fixed step after every component's OnPhysicsStep.
    virtual void OnFixedStep() {}
    // Loop step 3.
    virtual void OnNavigation() {}
    // Loop step 7.
    virtual void OnAnimate() {}
    // Loop step 8.
    virtual void OnLateFrame() {}
    // A scene load is about to destroy every object (or the runtime is shutting down).
    virtual void OnSceneUnloading() {}
    // The new scene's objects exist and have run their creation hooks.
    virtual void OnSceneLoaded() {}

private:
    Runtime& runtime_;
};

}  // namespace eng
