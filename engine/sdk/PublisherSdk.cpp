#include "engine/sdk/PublisherSdk.h"

#include "engine/core/Runtime.h"

namespace eng {

PublisherSdk& PublisherSdk::Get(Runtime& runtime) {
    if (auto* sdk = runtime.FindSystem<PublisherSdk>()) return *sdk;
    return runtime.InstallAs<PublisherSdk>(std::make_unique<LocalPublisherSdk>(runtime));
}

void LocalPublisherSdk::AddReadyListener(std::function<void()> listener) {
    listeners_.push_back(std::move(listener));
}

void LocalPublisherSdk::Initialize() {
    // Repeated calls do nothing, whether the report is still pending or already made.
    if (initializing_ || ready_) return;
    initializing_ = true;
    runtime().Post([this] { ReportReady(); });
}

void LocalPublisherSdk::ReportReady() {
    // Ready is reported exactly once, to every listener registered by then.
    ready_ = true;
    initializing_ = false;
    // Moved out first, so a listener that registers another one does not change the vector being
    // walked.
    auto listeners = std::move(listeners_);
    listeners_.clear();
    for (auto& l : listeners) l();
}

void LocalPublisherSdk::GameStarted(std::function<void()> onNoted) {
    runtime().Post([fn = std::move(onNoted)] { if (fn) fn(); });
}

}  // namespace eng
