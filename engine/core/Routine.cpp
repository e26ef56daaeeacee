/*
 * Carries coroutines from frame to frame. Start runs a routine's first step at once, an awaiter
 * records in the shared RoutineState which frame to resume and what it waits for, and ResumeDue
 * resumes those whose wait is over. Awaiting a child points the state's current frame at the
 * child, and the child's end points it back at the parent. A routine stopped while it executes is
 * only marked, and its frames are destroyed after it suspends.
 */
#include "engine/core/Routine.h"

#include "engine/core/Component.h"
#include "engine/core/Runtime.h"

#include <algorithm>

namespace eng {

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (handle_) handle_.destroy();
        handle_ = o.handle_;
        o.handle_ = {};
    }
    return *this;
}

Routine::~Routine() {
    if (handle_) handle_.destroy();
}

coro::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
    auto& p = h.promise();
    if (p.continuation) {
        // The child's frame can be destroyed as soon as the parent runs on, so current must stop
        // pointing at it first.
        if (p.state) p.state->current = p.continuation;
        return p.continuation;
    }
    return coro::noop_coroutine();
}

coro::coroutine_handle<> Routine::ChildAwaiter::await_suspend(Handle parent) noexcept {
    auto& cp = child.promise();
    cp.state = parent.promise().state;
    cp.continuation = parent;
    if (cp.state) cp.state->current = child;
    return child;
}

RoutineState::~RoutineState() {
    if (root) root.destroy();
}

namespace Wait {
void TimedAwaiter::await_suspend(Routine::Handle h) noexcept {
    RoutineState* s = h.promise().state;
    if (!s) return;
    s->current = h;
    s->wait = kind;
    s->duration = seconds;
    const Time& t = s->runtime->time();
    s->startClock = kind == WaitKind::RealSeconds ? t.unscaledTime() : t.time();
    s->startFrame = t.frameCount();
}

void UntilAwaiter::await_suspend(Routine::Handle h) noexcept {
    RoutineState* s = h.promise().state;
    if (!s) return;
    s->current = h;
    s->wait = WaitKind::Until;
    s->predicate = std::move(predicate);
    s->startFrame = s->runtime->time().frameCount();
}
}  // namespace Wait

RoutineScheduler::~RoutineScheduler() { Clear(); }

void RoutineScheduler::Clear() {
    // Destroying a frame runs its locals' destructors, which may call back into the scheduler, so
    // the loop walks a list that no such call can change.
    auto list = std::move(routines_);
    routines_.clear();
    for (auto& s : list) {
        s->stopped = true;
        if (s->running == 0) Finish(*s);
    }
}

void RoutineScheduler::Finish(RoutineState& s) {
    // Set before the frame is destroyed, so a Stop reached from one of its destructors returns
    // early.
    s.finished = true;
    s.predicate = nullptr;
    if (s.root) {
        s.root.destroy();
        s.root = {};
    }
    s.current = {};
}

RoutineHandle RoutineScheduler::Start(Component& owner, Routine routine) {
    // A refused routine never runs: its frame is destroyed along with the parameter.
    if (!routine.valid() || owner.destroyed() || !owner.object().activeInScene()) return {};
    auto s = std::make_shared<RoutineState>();
    s->runtime = &runtime_;
    s->owner = &owner;
    s->root = routine.release();
    s->root.promise().state = s.get();
    s->current = s->root;
    routines_.push_back(s);
    std::erase_if(owner.routines_, [](const auto& r) { return r->finished || r->stopped; });
    owner.routines_.push_back(s);
    Resume(s);
    return RoutineHandle(s);
}

void RoutineScheduler::Stop(const std::shared_ptr<RoutineState>& s) {
    if (!s || s->finished || s->stopped) return;
    s->stopped = true;
    // A routine that stops itself (or its owner) keeps running to its next suspension.
    if (s->running == 0) Finish(*s);
}

void RoutineScheduler::Resume(const std::shared_ptr<RoutineState>& s) {
    struct Running {
        RoutineState& s;
        explicit Running(RoutineState& st) : s(st) { ++s.running; }
        ~Running() { --s.running; }
    };
    // Reset before resuming, because the resumed code may record its next wait here before control
    // returns.
    s->wait = WaitKind::None;
    s->predicate = nullptr;
    {
        Running guard(*s);
        s->current.resume();
    }
    if (s->running == 0 && (s->stopped || s->root.done())) Finish(*s);
}

bool RoutineScheduler::Due(const RoutineState& s) const {
    const Time& t = runtime_.time();
    // Every wait resumes in a later frame than the one it began in.
    if (t.frameCount() <= s.startFrame) return false;
    switch (s.wait) {
        case WaitKind::NextFrame: return true;
        // A wait of 0.5 begun at clock 2.0 is due once that clock reads 2.5, less the tolerance.
        case WaitKind::Seconds: return t.time() - s.startClock >= s.duration - Time::kTolerance;
        case WaitKind::RealSeconds: return t.unscaledTime() - s.startClock >= s.duration - Time::kTolerance;
        case WaitKind::Until: return s.predicate && s.predicate();
        case WaitKind::None: return false;
    }
    return false;
}

void RoutineScheduler::ResumeDue() {
    const std::size_t n = routines_.size();
    for (std::size_t i = 0; i < n; ++i) {
        // The copy keeps the state alive and stays valid if a Start inside the routine reallocates
        // the vector; n leaves such newcomers for a later pass.
        std::shared_ptr<RoutineState> s = routines_[i];
        if (s->finished || s->stopped || s->running > 0) continue;
        if (Due(*s)) Resume(s);
    }
    std::erase_if(routines_, [](const auto& s) { return s->finished || s->stopped; });
}

}  // namespace eng
