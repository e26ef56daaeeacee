/*
 * Animates transforms and floats over time and runs delayed and repeating calls. The tween
 * factories pair a begin callback, which samples the start value, with an apply callback, which
 * writes the blend for a given progress; the two share one heap cell for that start value. Advance
 * steps both lists by the runtime's clock. Kill and CancelRepeat only set flags, and Advance
 * erases the flagged entries once it has walked a list.
 */
#include "engine/core/Tweens.h"

#include "engine/core/Component.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace eng {

// The ease is looked up at every update, so changing it halfway remaps the progress from the next
// update on and can make the value jump.
Tween& Tween::SetEase(Ease ease) {
    if (auto s = state_.lock()) s->ease = ease;
    return *this;
}

Tween& Tween::OnComplete(std::function<void()> fn) {
    if (auto s = state_.lock()) s->onComplete = std::move(fn);
    return *this;
}

bool Tween::IsActive() const {
    auto s = state_.lock();
    return s && !s->finished;
}

// Completing needs a live target, since apply writes to it; with a dead one the tween just ends.
// The finished flag is set before the callback runs, so a nested Kill on the same tween returns at
// once.
void Tween::Kill(bool complete) {
    auto s = state_.lock();
    if (!s || s->finished) return;
    if (complete && (!s->targetLife || s->targetLife->alive)) {
        // A tween killed before its first update has no start value yet, and apply would blend
        // from an unset one.
        if (!s->started && s->begin) s->begin();
        s->started = true;
        s->apply(1.0f);
        s->finished = true;
        if (s->onComplete) { auto cb = std::move(s->onComplete); cb(); }
    }
    s->finished = true;
}

Tween Tweens::AddState(std::shared_ptr<TweenState> s) {
    s->createdFrame = runtime_.time().frameCount();
    tweens_.push_back(s);
    return Tween(s);
}

Tween Tweens::Add(Transform& t, double duration, std::function<void()> begin, std::function<void(float)> apply) {
    auto s = std::make_shared<TweenState>();
    s->target = &t.object();
    s->targetLife = t.object().life();
    s->duration = duration;
    s->begin = std::move(begin);
    s->apply = std::move(apply);
    return AddState(std::move(s));
}

// The start is read at the first update, not here, so the tween begins wherever the object is by
// then. Each update writes a world position, so a moving parent does not carry the object off its
// path.
Tween Tweens::Move(Transform& t, Vec3 to, double duration) {
    auto from = std::make_shared<Vec3>();
    return Add(t, duration, [&t, from] { *from = t.position(); },
               [&t, from, to](float k) { t.SetPosition(glm::mix(*from, to, k)); });
}

Tween Tweens::LocalMove(Transform& t, Vec3 to, double duration) {
    auto from = std::make_shared<Vec3>();
    return Add(t, duration, [&t, from] { *from = t.localPosition(); },
               [&t, from, to](float k) { t.SetLocalPosition(glm::mix(*from, to, k)); });
}

namespace {
// Slerp that follows the given overshoot of eased progress instead of clamping it.
Quat SlerpUnclamped(const Quat& a, const Quat& b, float k) {
    // q and -q are the same orientation; flipping the sign when the dot product is negative takes
    // the shorter way round.
    Quat bb = glm::dot(a, b) < 0 ? -b : b;
    if (k >= 0 && k <= 1) return glm::slerp(a, bb, k);
    // Outside 0 .. 1 the turn from a to b is scaled as an angle: a 90 degree turn at k = 1.1 goes
    // to 99 degrees. A turn near zero has no usable axis, so a is returned.
    const Quat delta = bb * glm::inverse(a);
    const float angle = glm::angle(delta);
    if (angle < 1e-6f) return a;
    return glm::normalize(glm::angleAxis(angle * k, glm::axis(delta)) * a);
}
}  // namespace

Tween Tweens::Rotate(Transform& t, Vec3 eulerTo, double duration, RotateMode mode) {
    if (mode == RotateMode::Shortest) {
        auto from = std::make_shared<Quat>();
        const Quat to = EulerToQuat(eulerTo);
        return Add(t, duration, [&t, from] { *from = t.rotation(); },
                   [&t, from, to](float k) { t.SetRotation(SlerpUnclamped(*from, to, k)); });
    }
    // Blending raw angles allows long turns: from 0 to 360 spins once around, where Shortest would
    // see the same orientation and stay put.
    auto from = std::make_shared<Vec3>();
    return Add(t, duration, [&t, from] { *from = t.eulerAngles(); },
               [&t, from, eulerTo](float k) { t.SetEulerAngles(glm::mix(*from, eulerTo, k)); });
}

Tween Tweens::LocalRotate(Transform& t, Vec3 eulerTo, double duration, RotateMode mode) {
    if (mode == RotateMode::Shortest) return LocalRotate(t, EulerToQuat(eulerTo), duration);
    auto from = std::make_shared<Vec3>();
    return Add(t, duration, [&t, from] { *from = t.localEulerAngles(); },
               [&t, from, eulerTo](float k) { t.SetLocalEulerAngles(glm::mix(*from, eulerTo, k)); });
}

Tween Tweens::LocalRotate(Transform& t, Quat to, double duration) {
    auto from = std::make_shared<Quat>();
    return Add(t, duration, [&t, from] { *from = t.localRotation(); },
               [&t, from, to](float k) { t.SetLocalRotation(SlerpUnclamped(*from, to, k)); });
}

Tween Tweens::Scale(Transform& t, Vec3 to, double duration) {
    auto from = std::make_shared<Vec3>();
    return Add(t, duration, [&t, from] { *from = t.localScale(); },
               [&t, from, to](float k) { t.SetLocalScale(glm::mix(*from, to, k)); });
}

Tween Tweens::ScaleAxis(Transform& t, int axis, float to, double duration) {
    axis = std::clamp(axis, 0, 2);
    auto from = std::make_shared<float>();
    return Add(t, duration, [&t, from, axis] { *from = t.localScale()[axis]; },
               [&t, from, to, axis](float k) {
                   // Rereads the scale at each update and replaces one axis, so tweens on the
                   // other axes can run at the same time.
                   Vec3 s = t.localScale();
                   s[axis] = *from + (to - *from) * k;
                   t.SetLocalScale(s);
               });
}

Tween Tweens::LocalJump(Transform& t, Vec3 to, float height, int count, double duration) {
    auto from = std::make_shared<Vec3>();
    const int hops = std::max(count, 1);
    return Add(t, duration, [&t, from] { *from = t.localPosition(); },
               [&t, from, to, height, hops](float k) {
                   Vec3 p = glm::mix(*from, to, k);
                   // Each hop is a parabola that touches down at its ends.
                   const float phase = std::clamp(k, 0.0f, 1.0f) * hops;
                   // f is the progress within the current hop. With 2 hops, k = 0.25 gives phase
                   // 0.5 and 4 * 0.5 * 0.5 = 1, the full height; k = 0.5 gives phase 1, f = 0,
                   // back on the ground.
                   const float f = phase - std::floor(phase);
                   if (k < 1.0f) p.y += height * 4.0f * f * (1.0f - f);
                   t.SetLocalPosition(p);
               });
}

// The target is only a key for Kill; the life token is what ends the tween when its object dies.
// Without a token, whatever get and set refer to must outlive the tween.
Tween Tweens::Float(std::function<float()> get, std::function<void(float)> set, float to, double duration,
                    const void* target, LifeTokenPtr targetLife) {
    auto s = std::make_shared<TweenState>();
    s->target = target;
    s->targetLife = std::move(targetLife);
    s->duration = duration;
    auto from = std::make_shared<float>();
    s->begin = [get = std::move(get), from] { *from = get(); };
    s->apply = [set = std::move(set), from, to](float k) { set(*from + (to - *from) * k); };
    return AddState(std::move(s));
}

void Tweens::Kill(const void* target, bool complete) {
    // Walks a copy, because completion callbacks may add tweens and reallocate the list.
    auto snapshot = tweens_;
    for (auto& s : snapshot)
        if (s->target == target && !s->finished) Tween(s).Kill(complete);
}

void Tweens::KillAll() {
    // No completion callbacks fire. The flags matter to holders of a copy, such as the snapshot in
    // Kill, which skips finished entries.
    for (auto& s : tweens_) s->finished = true;
    tweens_.clear();
    for (auto& d : scheduled_) d->cancelled = true;
    scheduled_.clear();
}

void Tweens::Complete(TweenState& s) {
    s.finished = true;
    if (s.onComplete) {
        // Moved out first, so the callback can fire only once.
        auto cb = std::move(s.onComplete);
        cb();
    }
}

// A null owner leaves the call without a life check, so then only KillAll can drop it. A delay of
// 0 still waits for the next frame.
void Tweens::Delay(Component* owner, double seconds, std::function<void()> fn, bool realTime) {
    auto d = std::make_shared<Scheduled>();
    if (owner) { d->owner = owner; d->ownerLife = owner->life(); }
    d->fn = std::move(fn);
    d->due = seconds;
    d->realTime = realTime;
    d->createdFrame = runtime_.time().frameCount();
    scheduled_.push_back(std::move(d));
}

void Tweens::Repeat(Component& owner, const std::string& operation, double first, double interval, bool realTime) {
    auto d = std::make_shared<Scheduled>();
    d->owner = &owner;
    d->ownerLife = owner.life();
    d->operation = operation;
    d->repeat = true;
    d->interval = interval;
    d->realTime = realTime;
    d->createdFrame = runtime_.time().frameCount();
    d->due = first;
    scheduled_.push_back(d);
    // A first time of 0 or less calls right away, within Repeat: first 0 with interval 0.5 runs
    // now, then at 0.5 and 1.0. The entry is already listed, so the operation can cancel its own
    // repeat.
    if (first <= 0) {
        d->due = interval;
        owner.CallOperation(operation);
    }
}

void Tweens::CancelRepeat(Component& owner, const std::string& operation) {
    for (auto& d : scheduled_)
        if (d->repeat && d->owner == &owner && d->operation == operation) d->cancelled = true;
}

void Tweens::Advance() {
    const Time& time = runtime_.time();
    const std::uint64_t frame = time.frameCount();

    // Tweens, in creation order; those made this frame (callbacks included) wait a frame.
    const std::size_t n = tweens_.size();
    for (std::size_t i = 0; i < n; ++i) {
        // The index and the owning copy keep the loop valid when a callback appends to the list
        // and moves its storage.
        std::shared_ptr<TweenState> s = tweens_[i];
        if (s->finished || s->createdFrame >= frame) continue;
        if (s->targetLife && !s->targetLife->alive) { s->finished = true; continue; }
        if (!s->started) {
            s->started = true;
            if (s->begin) s->begin();
        }
        s->elapsed += time.delta();
        // A duration of 0 or less finishes at the first update, which also avoids the division
        // below.
        const bool done = s->duration <= 0 || s->elapsed >= s->duration - Time::kTolerance;
        const float k = done ? 1.0f : static_cast<float>(s->elapsed / s->duration);
        s->apply(Evaluate(s->ease, k));
        if (done) Complete(*s);
    }
    std::erase_if(tweens_, [](const auto& s) { return s->finished; });

    // Delayed and repeating calls, in creation order.
    const std::size_t m = scheduled_.size();
    for (std::size_t i = 0; i < m; ++i) {
        std::shared_ptr<Scheduled> d = scheduled_[i];
        if (d->cancelled || d->createdFrame >= frame) continue;
        if (d->ownerLife && !d->ownerLife->alive) { d->cancelled = true; continue; }
        d->elapsed += d->realTime ? time.unscaledDelta() : time.delta();
        // A repeat's due time grows from the previous due time, not from the moment it fired, so
        // lateness does not add up. With interval 0.5 and frames of 0.3, it fires at 0.6 and then
        // at 1.2, against due times 0.5 and 1.0.
        if (d->elapsed < d->due - Time::kTolerance) continue;
        if (!d->repeat) {
            d->cancelled = true;
            d->fn();
            continue;
        }
        // A repeat fires at most once per frame, so a tiny interval cannot spin.
        d->due += std::max(d->interval, 0.0);
        if (d->owner) d->owner->CallOperation(d->operation);
    }
    std::erase_if(scheduled_, [](const auto& d) { return d->cancelled; });
}

}  // namespace eng
