/*
 * Distils the store's log messages into a timed latest notice and a lasting failure, which Text
 * falls back to.
 */
#include "app/play/SaveNotice.h"

namespace app {

std::vector<std::string> SaveNotice::Update(const eng::Log& log, double now) {
    std::vector<std::string> messages = messages_.Take(log);
    for (const std::string& m : messages) {
        latest_ = StoreMessages::ShortNotice(m);
        latestUntil_ = now + kSeconds;
        if (StoreMessages::SaysSavingFails(m))
            failure_ = latest_;
        else if (StoreMessages::SaysSavingWorks(m))
            failure_.clear();
    }
    return messages;
}

const std::string& SaveNotice::Text(double now) const {
    // Static, so the returned reference outlives the call when there is nothing to show.
    static const std::string kNothing;
    if (now < latestUntil_) return latest_;
    return failure_.empty() ? kNothing : failure_;
}

}  // namespace app
