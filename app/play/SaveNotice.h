#pragma once

#include "app/GameSetup.h"
#include "engine/core/Log.h"

#include <string>
#include <vector>

namespace app {

// What the window tells the player about the save. Each message of the store shows for a few
// seconds; a failure stays on screen, after whatever came in between has had its seconds, until
// saving works again: the player must not take a quiet screen for progress that is kept.
class SaveNotice {
public:
    // How long one message stays at the top of the window: long enough to read twice.
    // [Units: s] [Limit: > 0]
    static constexpr double kSeconds = 6;

    // Takes the store's new messages from log and returns them, for the terminal; now is any
    // steady clock in seconds.
    std::vector<std::string> Update(const eng::Log& log, double now);
    // The text to show at now, or an empty one.
    const std::string& Text(double now) const;

private:
    StoreMessages messages_;
    std::string latest_;
    double latestUntil_ = 0;
    std::string failure_;  // the notice of the failure still going on; empty once saving works
};

}  // namespace app
