#include "engine/core/Runtime.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/MemoryStore.h"

#include <algorithm>

namespace eng {

Runtime::Runtime(std::uint64_t seed) : random_(seed), scene_(std::make_unique<Scene>(*this)) {
    log_.SetClock([this] { return time_.unscaledTime(); });
}

Runtime::~Runtime() {
    RunSystems([](eng::System& s) { s.OnSceneUnloading(); });
    scene_->DestroyAll();
    routines_.Clear();
    tweens_.KillAll();
    posted_.clear();
    // Systems go last-added first, so one may use those added before it while it shuts down.
    running_.clear();
    while (!systems_.empty()) systems_.pop_back();
    systemsByType_.clear();
}

void Runtime::Install(std::type_index key, std::unique_ptr<eng::System> system) {
    eng::System* added = system.get();
    auto [it, fresh] = systemsByType_.try_emplace(key, added);
    if (!fresh) {
        it->second->replaced_ = true;
        std::erase(running_, it->second);
        it->second = added;
    }
    const SystemOrder order = added->order();
    auto at = std::upper_bound(running_.begin(), running_.end(), order,
                               [](SystemOrder o, const eng::System* s) { return o < s->order(); });
    running_.insert(at, added);
    systems_.push_back(std::move(system));
}

template <class Hook>
void Runtime::RunSystems(Hook hook) {
    // A step walks the systems as they stood when it began: one installed during the step
    // (made on first use by another's hook) joins from the next step on, and one replaced
    // during it is not called again.
    const std::vector<eng::System*> walk = running_;
    for (eng::System* s : walk)
        if (!s->replaced_) hook(*s);
}

KeyValueStore& Runtime::store() {
    if (!store_) store_ = std::make_unique<MemoryStore>();
    return *store_;
}

ComponentRegistry& Runtime::registry() {
    if (!registry_) registry_ = std::make_unique<ComponentRegistry>();
    return *registry_;
}

void Runtime::Post(std::function<void()> fn) { posted_.push_back(std::move(fn)); }

void Runtime::RunFrame(double dt) {
    struct FrameGuard {
        bool& flag;
        explicit FrameGuard(bool& f) : flag(f) { flag = true; }
        ~FrameGuard() { flag = false; }
    } guard(inFrame_);

    // 1. Clocks, then work handed to the game thread since the last frame.
    if (dt < 0) dt = 0;
    ++time_.frame_;
    time_.unscaledDelta_ = dt;
    time_.delta_ = dt * time_.timeScale_;
    time_.time_ += time_.delta_;
    time_.unscaledTime_ += dt;
    if (!posted_.empty()) {
        auto batch = std::move(posted_);
        posted_.clear();
        for (auto& fn : batch) fn();
    }
    RunSystems([](eng::System& s) { s.OnFrameBegin(); });

    // 2. Fixed steps: first frames, components, then the physics world and its notifications.
    time_.accumulator_ += time_.delta_;
    int steps = 0;
    while (time_.accumulator_ >= time_.fixedDelta_ - Time::kTolerance) {
        if (steps == kMaxFixedStepsPerFrame) {
            time_.accumulator_ = 0;
            break;
        }
        time_.accumulator_ -= time_.fixedDelta_;
        time_.inFixedStep_ = true;
        scene_->RunPendingFirstFrames();
        scene_->RunPhysicsStep();
        RunSystems([](eng::System& s) { s.OnFixedStep(); });
        time_.inFixedStep_ = false;
        ++steps;
    }

    // 3. Navigation.
    RunSystems([](eng::System& s) { s.OnNavigation(); });

    // 4. First frames, then every component's frame.
    scene_->RunPendingFirstFrames();
    scene_->RunFrame();

    // 5. Routines.
    routines_.ResumeDue();

    // 6. Tweens, delayed and repeating calls.
    tweens_.Advance();

    // 7. Animators; 8. camera brain and rendering.
    RunSystems([](eng::System& s) { s.OnAnimate(); });
    RunSystems([](eng::System& s) { s.OnLateFrame(); });

    // 9. Reclaim destroyed objects; a requested scene load happens.
    scene_->Reclaim();
    if (pendingScene_) {
        const std::string name = *pendingScene_;
        pendingScene_.reset();
        DoLoad(name);
    }
}

void Runtime::RunFor(double seconds, double dt) {
    if (dt <= 0) return;
    const double end = time_.unscaledTime() + seconds - Time::kTolerance;
    while (time_.unscaledTime() < end) RunFrame(dt);
}

void Runtime::RunFrames(int frames, double dt) {
    for (int i = 0; i < frames; ++i) RunFrame(dt);
}

void Runtime::LoadScene(const std::string& name) {
    if (inFrame_) pendingScene_ = name;
    else DoLoad(name);
}

void Runtime::DoLoad(const std::string& name) {
    RunSystems([](eng::System& s) { s.OnSceneUnloading(); });
    scene_->DestroyAll();
    routines_.Clear();
    tweens_.KillAll();
    scene_->SetName(name);
    if (sceneSource_) sceneSource_(*this, name);
    log_.Info("Loaded scene " + scene_->name());
    RunSystems([](eng::System& s) { s.OnSceneLoaded(); });
}

}  // namespace eng
