#pragma once

#include "engine/core/Math.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <vector>

namespace eng {

// Input for a headless run, as a list of timed steps:
//   {"at": 1.5, "stick": [0, 1]}     the finger pushes the stick this way (raw, before the
//                                    joystick's dead zone and snapping); [0, 0] lifts it
//   {"at": 4, "pointer": true}       a finger goes down (false: it comes up)
// Times are seconds of unscaled run time; a step fires in the first frame that reaches it.
struct InputStep {
    double at = 0;
    std::optional<Vec2> stick;
    std::optional<bool> pointer;
};

class InputScript {
public:
    // Throws LevelError naming `file` and the JSON path of a bad step. Steps are kept in time
    // order; steps of equal time keep their written order.
    static InputScript Parse(const nlohmann::json& steps, const std::string& file, const std::string& path = "");

    const std::vector<InputStep>& steps() const { return steps_; }
    void Add(const InputStep& step);

private:
    std::vector<InputStep> steps_;
};

}  // namespace eng
