#pragma once

#include <csignal>

namespace app {

// Catches Ctrl-C (SIGINT, and SIGTERM when asked) while it lives, so a command can finish what
// it is doing and say what it did instead of dying mid-write; the old handlers come back
// afterwards. One at a time.
class InterruptGuard {
public:
    explicit InterruptGuard(bool alsoTerminate = false);
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

    // True once a caught signal arrived.
    static bool interrupted();

private:
    bool alsoTerminate_;
    struct sigaction oldInt_ {};
    struct sigaction oldTerm_ {};
};

// The exit status of a command ended by Ctrl-C, as a shell reports one: 128 + SIGINT.
inline constexpr int kInterruptedStatus = 128 + SIGINT;

}  // namespace app
