#pragma once

#include "engine/core/Coroutine.h"
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace eng {

class Runtime;
class Component;
class RoutineScheduler;
struct RoutineState;

// A resumable routine: a C++20 coroutine that suspends on the awaitables of Wait, or on
// another Routine (which then runs as its child, first step at once, and resumes the parent
// the moment it ends).
class [[nodiscard]] Routine {
public:
    struct promise_type;
    using Handle = coro::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        coro::coroutine_handle<> await_suspend(Handle h) noexcept;
        void await_resume() noexcept {}
    };

    struct promise_type {
        RoutineState* state = nullptr;           // the started routine this frame runs under
        coro::coroutine_handle<> continuation;    // parent awaiting this one, if any
        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { throw; }
    };

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    bool valid() const { return static_cast<bool>(handle_); }
    Handle release() { Handle h = handle_; handle_ = {}; return h; }

    // Awaiting a routine runs it as a child of the awaiting one.
    struct ChildAwaiter {
        Handle child;
        bool await_ready() noexcept { return !child || child.done(); }
        coro::coroutine_handle<> await_suspend(Handle parent) noexcept;
        void await_resume() noexcept {}
    };
    ChildAwaiter operator co_await() && noexcept { return ChildAwaiter{handle_}; }

private:
    Handle handle_;
};

enum class WaitKind { None, Seconds, RealSeconds, NextFrame, Until };

// One started routine, shared by the scheduler, its owner and its handles.
struct RoutineState {
    Runtime* runtime = nullptr;
    Component* owner = nullptr;
    Routine::Handle root;
    coro::coroutine_handle<> current;  // innermost suspended frame
    WaitKind wait = WaitKind::None;
    double duration = 0;
    double startClock = 0;
    std::uint64_t startFrame = 0;
    std::function<bool()> predicate;
    bool finished = false;
    bool stopped = false;
    int running = 0;  // > 0 while one of its frames is executing

    ~RoutineState();
};

// Handle of a started routine; empty when the routine never ran. Stopping a finished or
// empty handle does nothing.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::weak_ptr<RoutineState> s) : state_(std::move(s)) {}
    bool running() const {
        auto s = state_.lock();
        return s && !s->finished && !s->stopped;
    }
    explicit operator bool() const { return running(); }
    void reset() { state_.reset(); }
    std::shared_ptr<RoutineState> lock() const { return state_.lock(); }

private:
    std::weak_ptr<RoutineState> state_;
};

namespace Wait {
struct TimedAwaiter {
    WaitKind kind;
    double seconds;
    bool await_ready() noexcept { return false; }
    void await_suspend(Routine::Handle h) noexcept;
    void await_resume() noexcept {}
};
struct UntilAwaiter {
    std::function<bool()> predicate;
    bool await_ready() noexcept { return false; }
    void await_suspend(Routine::Handle h) noexcept;
    void await_resume() noexcept {}
};
// Scaled time; counts from the next frame's clock advance.
inline TimedAwaiter Seconds(double s) { return {WaitKind::Seconds, s}; }
inline TimedAwaiter RealSeconds(double s) { return {WaitKind::RealSeconds, s}; }
// Resumes in the next frame's routine step, also when begun inside one.
inline TimedAwaiter NextFrame() { return {WaitKind::NextFrame, 0}; }
// Tested once per frame in the routine step, from the next frame on.
inline UntilAwaiter Until(std::function<bool()> predicate) { return {std::move(predicate)}; }
}  // namespace Wait

// Runs every started routine of a runtime in the order they were started.
class RoutineScheduler {
public:
    explicit RoutineScheduler(Runtime& runtime) : runtime_(runtime) {}
    ~RoutineScheduler();

    RoutineHandle Start(Component& owner, Routine routine);
    void Stop(const std::shared_ptr<RoutineState>& state);
    // Step 5 of the loop.
    void ResumeDue();
    std::size_t count() const { return routines_.size(); }
    void Clear();

private:
    void Resume(const std::shared_ptr<RoutineState>& s);
    bool Due(const RoutineState& s) const;
    static void Finish(RoutineState& s);

    Runtime& runtime_;
    std::vector<std::shared_ptr<RoutineState>> routines_;
};

}  // namespace eng
