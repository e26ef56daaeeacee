/*
 * Records a caught signal in one flag shared by the whole process, which interrupted() polls.
 */
#include "app/Interrupt.h"

namespace app {

namespace {
volatile std::sig_atomic_t caught = 0;
void OnSignal(int) { caught = 1; }
}  // namespace

InterruptGuard::InterruptGuard(bool alsoTerminate) : alsoTerminate_(alsoTerminate) {
    // Cleared before the handlers go in; clearing afterwards could wipe out a signal that had just
    // arrived.
    caught = 0;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, &oldInt_);
    if (alsoTerminate_) ::sigaction(SIGTERM, &action, &oldTerm_);
}

InterruptGuard::~InterruptGuard() {
    ::sigaction(SIGINT, &oldInt_, nullptr);
    if (alsoTerminate_) ::sigaction(SIGTERM, &oldTerm_, nullptr);
}

bool InterruptGuard::interrupted() { return caught != 0; }

}  // namespace app
