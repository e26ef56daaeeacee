#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

namespace eng::test {

// How a child run that was killed from outside ended.
struct KilledRun {
    bool started = false;  // it said it was under way before the kill
    bool killed = false;   // SIGKILL ended it, not its own exit
};

// Forks a child that runs `loop(readyFd)` and never returns: it writes one byte to readyFd
// once it is under way. The parent waits for that byte, lets `delay` pass and kills the child
// with SIGKILL, as a power cut or a force-quit would stop the game mid-write.
inline KilledRun KillMidway(const std::function<void(int readyFd)>& loop, std::chrono::milliseconds delay) {
    KilledRun run;
    int ready[2];
    if (pipe(ready) != 0) return run;
    const pid_t child = fork();
    if (child < 0) return run;
    if (child == 0) {
        close(ready[0]);
        loop(ready[1]);
        _exit(0);
    }
    close(ready[1]);
    char byte = 0;
    run.started = read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    std::this_thread::sleep_for(delay);
    kill(child, SIGKILL);
    int status = 0;
    if (waitpid(child, &status, 0) != child) return run;
    run.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    return run;
}

}  // namespace eng::test
