#pragma once

#include "engine/core/Math.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace app {

// What a person did in a windowed session, in the headless runner's --input format: timed
// stick, pointer and call steps. A step's time is the clock of the frame that first saw it
// (the runner applies a step before the first frame whose clock reaches its time), so
// presses and clicks made between frames wait for the next frame to be stamped.
class InputRecorder {
public:
    void Pointer(bool held);
    void Call(int object, const std::string& component, const std::string& operation);
    // A frame whose clock will read `at` is about to run with this raw stick: stamps what
    // happened since the last frame, then the stick if it changed.
    void Frame(double at, eng::Vec2 stick);

    const nlohmann::json& steps() const { return steps_; }
    // Throws std::runtime_error naming the file when it cannot be written.
    void Save(const std::string& path) const;

private:
    nlohmann::json steps_ = nlohmann::json::array();
    std::vector<nlohmann::json> waiting_;  // steps without their time yet
    eng::Vec2 lastStick_{0, 0};
};

}  // namespace app
