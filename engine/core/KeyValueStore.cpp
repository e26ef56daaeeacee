#include "engine/core/KeyValueStore.h"

#include <exception>

namespace eng {

AtomicGroup::AtomicGroup(KeyValueStore& store)
    : store_(store), exceptionsAtStart_(std::uncaught_exceptions()) {
    store_.BeginGroup();
}

AtomicGroup::~AtomicGroup() {
    // Comparing counts rather than asking "is an exception in flight" keeps a group opened
    // inside a destructor during unwinding (a save on the way out) committing normally: only
    // an exception thrown after this group began makes it leave abnormally.
    const bool leftByException = std::uncaught_exceptions() > exceptionsAtStart_;
    try {
        if (leftByException)
            store_.AbandonGroup();
        else
            store_.CommitGroup();
    } catch (...) {
        // A throwing destructor during unwinding is std::terminate, and a half-run commit is
        // the store's to report (SqliteStore logs its own failures and rolls back), so the
        // only thing left to do here is not to make matters worse.
    }
}

}  // namespace eng
