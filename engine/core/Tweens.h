#pragma once

#include "engine/core/Ease.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace eng {

class Runtime;
class Transform;
class SceneObject;
class Component;

enum class RotateMode {
    Shortest,  // slerp to the target orientation
    PerEuler,  // each Euler angle runs from its current reading to the given value
};

struct TweenState {
    const void* target = nullptr;  // for killing every tween of one target
    LifeTokenPtr targetLife;       // a tween whose target dies ends without its callback
    double duration = 0;
    double elapsed = 0;
    Ease ease = kDefaultEase;
    std::uint64_t createdFrame = 0;
    bool started = false;
    bool finished = false;
    std::function<void()> begin;           // reads start values at the first update
    std::function<void(float)> apply;      // eased progress in [0, 1] (may overshoot)
    std::function<void()> onComplete;
};

// Handle of one tween; setters chain. Calling them on a finished tween does nothing.
class Tween {
public:
    Tween() = default;
    explicit Tween(std::weak_ptr<TweenState> s) : state_(std::move(s)) {}
    Tween& SetEase(Ease ease);
    Tween& OnComplete(std::function<void()> fn);
    // complete=true jumps to the end and fires the completion callback.
    void Kill(bool complete = false);
    bool IsActive() const;
    explicit operator bool() const { return IsActive(); }

private:
    std::weak_ptr<TweenState> state_;
};

// Tweens, delayed calls and repeating calls of one runtime. A tween, delay or repeat made in
// frame N first advances in frame N+1; none is cancelled by deactivation.
class Tweens {
public:
    explicit Tweens(Runtime& runtime) : runtime_(runtime) {}

    Tween Move(Transform& t, Vec3 to, double duration);
    Tween LocalMove(Transform& t, Vec3 to, double duration);
    Tween Rotate(Transform& t, Vec3 eulerTo, double duration, RotateMode mode = RotateMode::Shortest);
    Tween LocalRotate(Transform& t, Vec3 eulerTo, double duration, RotateMode mode = RotateMode::Shortest);
    Tween LocalRotate(Transform& t, Quat to, double duration);
    Tween Scale(Transform& t, Vec3 to, double duration);
    Tween Scale(Transform& t, float uniform, double duration) { return Scale(t, Vec3(uniform), duration); }
    Tween ScaleAxis(Transform& t, int axis, float to, double duration);
    // Hops `count` times of `height` while moving to `to` in local space.
    Tween LocalJump(Transform& t, Vec3 to, float height, int count, double duration);
    // Generic float tween; `target` ties its life to an object or component when given.
    Tween Float(std::function<float()> get, std::function<void(float)> set, float to, double duration,
                const void* target = nullptr, LifeTokenPtr targetLife = nullptr);

    // Kills every tween of one transform's object (or of any target key given to Float).
    void Kill(const void* target, bool complete = false);
    void KillAll();

    void Delay(Component* owner, double seconds, std::function<void()> fn, bool realTime);
    void Repeat(Component& owner, const std::string& operation, double first, double interval, bool realTime);
    void CancelRepeat(Component& owner, const std::string& operation);

    // Step 6 of the loop.
    void Advance();
    std::size_t activeCount() const { return tweens_.size(); }

private:
    struct Scheduled {
        LifeTokenPtr ownerLife;  // dropped unfired once the owner is destroyed
        Component* owner = nullptr;
        std::string operation;   // repeats call an operation by name
        std::function<void()> fn;
        double elapsed = 0;
        double due = 0;
        double interval = 0;
        bool realTime = false;
        bool repeat = false;
        bool cancelled = false;
        std::uint64_t createdFrame = 0;
    };

    Tween Add(Transform& t, double duration, std::function<void()> begin, std::function<void(float)> apply);
    Tween AddState(std::shared_ptr<TweenState> s);
    static void Complete(TweenState& s);

    Runtime& runtime_;
    std::vector<std::shared_ptr<TweenState>> tweens_;
    std::vector<std::shared_ptr<Scheduled>> scheduled_;
};

}  // namespace eng
