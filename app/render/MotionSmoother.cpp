#include "app/render/MotionSmoother.h"

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"

#include <algorithm>

namespace app {

eng::Mat4 Placement::Matrix() const {
    return glm::translate(eng::Mat4(1.0f), position) * glm::mat4_cast(rotation) * glm::scale(eng::Mat4(1.0f), scale);
}

Placement Placement::Of(const eng::SceneObject& object) {
    const eng::Transform& t = object.transform();
    return {t.position(), t.rotation(), t.lossyScale()};
}

// Takes the placements at the end of every fixed step. Added after the physics world, so it
// runs once the bodies of the step have been written back.
class StepSnapshots final : public eng::System {
public:
    StepSnapshots(eng::Runtime& runtime, MotionSmoother* owner) : eng::System(runtime), owner_(owner) {}
    void OnFixedStep() override {
        if (owner_) owner_->Snapshot();
    }
    MotionSmoother* owner_;
};

MotionSmoother::MotionSmoother(eng::Runtime& runtime) : runtime_(runtime) {
    // Systems cannot be removed from a runtime; an existing hook from an earlier smoother is
    // taken over instead of adding a second one.
    if (auto* existing = runtime.FindSystem<StepSnapshots>()) {
        hook_ = existing;
        hook_->owner_ = this;
    } else {
        hook_ = &runtime.AddSystem(std::make_unique<StepSnapshots>(runtime, this));
    }
}

MotionSmoother::~MotionSmoother() {
    if (hook_ && hook_->owner_ == this) hook_->owner_ = nullptr;
}

void MotionSmoother::Track(eng::SceneObject& object) {
    const std::uint64_t frame = runtime_.time().frameCount();
    auto [it, fresh] = entries_.try_emplace(object.id());
    Entry& e = it->second;
    if (fresh || e.object.get() != &object) {
        e.object = object.ref();
        e.previous = e.last = Placement::Of(object);
        e.stepMover = false;
    }
    e.wantedFrame = frame;
}

void MotionSmoother::Snapshot() {
    ++stepsThisFrame_;
    for (auto& [id, e] : entries_) {
        const eng::SceneObject* o = e.object.get();
        if (!o) continue;
        e.previous = e.last;
        e.last = Placement::Of(*o);
    }
}

void MotionSmoother::EndFrame() {
    const eng::Time& time = runtime_.time();
    const double fixed = time.fixedDelta();
    // The loop's own accumulator is private; this mirror only decides how far to blend.
    accumulator_ += time.delta() - stepsThisFrame_ * fixed;
    if (stepsThisFrame_ >= eng::Runtime::kMaxFixedStepsPerFrame) accumulator_ = 0;
    accumulator_ = std::clamp(accumulator_, 0.0, fixed);
    alpha_ = static_cast<float>(accumulator_ / fixed);
    stepsThisFrame_ = 0;

    const std::uint64_t frame = time.frameCount();
    for (auto it = entries_.begin(); it != entries_.end();) {
        Entry& e = it->second;
        const eng::SceneObject* o = e.object.get();
        // Entries not drawn in the last frame belong to objects that left the picture.
        if (!o || e.wantedFrame + 1 < frame) {
            it = entries_.erase(it);
            continue;
        }
        const Placement now = Placement::Of(*o);
        if (now == e.last) {
            e.stepMover = e.previous != e.last;
        } else {
            // Moved outside the fixed steps: draw it where it is and blend from here on.
            e.previous = e.last = now;
            e.stepMover = false;
        }
        if (glm::length(e.last.position - e.previous.position) > kTeleportDistance) e.previous = e.last;
        ++it;
    }
}

Placement MotionSmoother::PlacementOf(const eng::SceneObject& object) const {
    auto it = entries_.find(object.id());
    if (it == entries_.end() || it->second.object.get() != &object || !it->second.stepMover) return Placement::Of(object);
    const Entry& e = it->second;
    Placement p;
    p.position = glm::mix(e.previous.position, e.last.position, alpha_);
    p.rotation = glm::slerp(e.previous.rotation, e.last.rotation, alpha_);
    p.scale = glm::mix(e.previous.scale, e.last.scale, alpha_);
    return p;
}

}  // namespace app
