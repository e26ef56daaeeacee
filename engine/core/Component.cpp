/*
 * Gives components their access to the runtime through the owning object, and turns enabling,
 * named operations, routines and timers into calls on the scene and the runtime's schedulers. The
 * accessors go through object_, so they need a component already attached to an object.
 */
#include "engine/core/Component.h"

#include "engine/core/Runtime.h"
#include "engine/core/FieldBinder.h"

namespace eng {

// The token outlives the component in whoever shares it; Event handlers, for one, check it before
// calling.
Component::~Component() { life_->alive = false; }

Transform& Component::transform() const { return object_->transform(); }
Runtime& Component::runtime() const { return object_->runtime(); }
Scene& Component::scene() const { return object_->scene(); }
Time& Component::time() const { return runtime().time(); }
Log& Component::log() const { return runtime().log(); }
Random& Component::random() const { return runtime().random(); }

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled || destroyed_) return;
    enabled_ = enabled;
    SceneObject& o = *object_;
    // On an unborn or inactive object only the wish in enabled_ is recorded; no hook runs here.
    if (!o.born_ || !o.activeInScene_) return;
    // enabledState_ tracks what the hooks have done, so OnEnable and OnDisable stay paired, and
    // created_ keeps OnEnable from preceding OnCreate.
    if (enabled && created_ && !enabledState_) scene().EnableHook(*this);
    else if (!enabled && enabledState_) scene().DisableHook(*this);
}

bool Component::CallOperation(std::string_view name) {
    // Fields doubles as the lookup: the collector ignores data fields and keeps the first
    // operation with this name, which runs only after Fields has returned.
    OperationCollector ops(name);
    Fields(ops);
    if (!ops.found()) return false;
    ops.Call();
    return true;
}

RoutineHandle Component::StartRoutine(Routine routine) {
    return runtime().routines().Start(*this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle& handle) {
    if (auto s = handle.lock()) runtime().routines().Stop(s);
    handle.reset();
}

void Component::StopAllRoutines() {
    if (routines_.empty()) return;
    // Moved out first, so a change to routines_ during a Stop cannot invalidate the loop.
    auto list = std::move(routines_);
    routines_.clear();
    for (auto& s : list) runtime().routines().Stop(s);
}

void Component::Delay(double seconds, std::function<void()> fn, bool realTime) {
    runtime().tweens().Delay(this, seconds, std::move(fn), realTime);
}

void Component::Repeat(const std::string& operation, double first, double interval, bool realTime) {
    runtime().tweens().Repeat(*this, operation, first, interval, realTime);
}

void Component::CancelRepeat(const std::string& operation) { runtime().tweens().CancelRepeat(*this, operation); }

}  // namespace eng
