#pragma once

#include "engine/core/Component.h"
#include "engine/core/Runtime.h"
#include "engine/core/FieldBinder.h"

#include <functional>
#include <string>
#include <vector>

namespace eng::test {

// Lines written by probes, in the order things happened.
class Journal : public System {
public:
    using System::System;
    std::vector<std::string> lines;
    void Write(std::string line) { lines.push_back(std::move(line)); }
    // Lines that start with `prefix`.
    std::vector<std::string> With(const std::string& prefix) const {
        std::vector<std::string> out;
        for (auto& l : lines)
            if (l.rfind(prefix, 0) == 0) out.push_back(l);
        return out;
    }
};

// Writes "<tag>:<Hook>" to the journal for every hook; optional actions run inside hooks so a
// test can destroy, deactivate or instantiate at exactly that point.
class Probe : public Component {
public:
    std::string tag = "probe";
    bool logFrames = false;
    std::function<void(Probe&)> onCreate, onEnable, onFirstFrame, onFrame, onPhysicsStep, onDisable, onDestroy;

    void Fields(FieldBinder& b) override {
        b.Field("tag", tag);
        b.Field("logFrames", logFrames);
        b.Operation("Ping", [this] { Write("Ping"); });
    }
    void Write(const std::string& hook) { runtime().System<Journal>().Write(tag + ":" + hook); }

    void OnCreate() override { Write("OnCreate"); if (onCreate) onCreate(*this); }
    void OnEnable() override { Write("OnEnable"); if (onEnable) onEnable(*this); }
    void OnFirstFrame() override { Write("OnFirstFrame"); if (onFirstFrame) onFirstFrame(*this); }
    void OnFrame() override {
        if (logFrames) Write("OnFrame");
        if (onFrame) onFrame(*this);
    }
    void OnPhysicsStep() override {
        if (logFrames) Write("OnPhysicsStep");
        if (onPhysicsStep) onPhysicsStep(*this);
    }
    void OnDisable() override { Write("OnDisable"); if (onDisable) onDisable(*this); }
    void OnDestroy() override { Write("OnDestroy"); if (onDestroy) onDestroy(*this); }
};

}  // namespace eng::test
