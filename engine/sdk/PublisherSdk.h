#pragma once

#include "engine/core/System.h"

#include <functional>
#include <vector>

namespace eng {

class Runtime;

// The publisher's SDK as the game sees it. It outlives scenes, so whatever it calls back must
// not point into a scene that may be gone by then (callers hand it weak handles).
class PublisherSdk : public System {
public:
    using System::System;

    virtual void AddReadyListener(std::function<void()> listener) = 0;
    virtual void Initialize() = 0;
    // Tells the SDK a time-based game has started; it calls `onNoted` once it took note.
    virtual void GameStarted(std::function<void()> onNoted) = 0;

    // The installed SDK, or the shipped local one when none was installed.
    static PublisherSdk& Get(Runtime& runtime);
};

// The SDK that ships with the game: it has nothing to wait for, so it reports ready once, on
// the game thread, at the start of the next frame, and acknowledges a started game likewise.
class LocalPublisherSdk : public PublisherSdk {
public:
    using PublisherSdk::PublisherSdk;

    void AddReadyListener(std::function<void()> listener) override;
    void Initialize() override;
    void GameStarted(std::function<void()> onNoted) override;

private:
    void ReportReady();

    std::vector<std::function<void()>> listeners_;
    bool initializing_ = false;
    bool ready_ = false;
};

}  // namespace eng
