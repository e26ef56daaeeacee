#pragma once

namespace eng {

class Runtime;

// Where a system runs within each loop step and scene hook, first to last. The loop keeps
// this order whatever order the systems were made in, so a run never depends on which
// component of a level happened to ask for a system first. Systems of one place run in the
// order they were installed.
enum class SystemOrder {
    Input,       // 1: the frame's pointer and keys are latched before anything reads them,
    UI,          // 1: then a press goes to the button under the pointer.
    Navigation,  // 1: a finished mesh build swaps in; 3: the crowd moves the agents.
    Physics,     // 2: the world steps and notifies; 8: leaves owed for colliders gone since.
    Animation,   // 7: animators advance and move the parts of rides,
    Particles,   // 7: then particles, so a burst starts where the animated part is now.
    Camera,      // 8: the brain blends to the view, after the physics leaves may have switched it,
    Audio,       // 8: and the frame's sound is mixed last, with every sound the frame started.
    Game,        // The game's and the tools' own systems, and those without loop work.
};

// A runtime-wide part of the engine (physics world, navigation, animators, audio, camera
// brain) that the loop calls at fixed points, in the order of SystemOrder.
class System {
public:
    explicit System(Runtime& runtime) : runtime_(runtime) {}
    virtual ~System() = default;
    System(const System&) = delete;
    System& operator=(const System&) = delete;

    Runtime& runtime() const { return runtime_; }
    // Read once, when the system is installed.
    virtual SystemOrder order() const { return SystemOrder::Game; }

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
    friend class Runtime;
    Runtime& runtime_;
    bool replaced_ = false;  // another system took its place: no step reaches it any more
};

}  // namespace eng
