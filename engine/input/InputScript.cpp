/*
 * Turns a JSON array of timed input steps into a script ordered by time. Parse checks each step
 * strictly and throws a LevelError at the first problem, so a script is returned only when every
 * step passed. Accepted steps go through Add, which keeps the order, so the array itself may be
 * unsorted.
 */
#include "engine/input/InputScript.h"

#include "engine/level/LevelError.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace eng {

InputScript InputScript::Parse(const nlohmann::json& steps, const std::string& file, const std::string& path) {
    if (!steps.is_array()) throw LevelError(file, path, "expected an array of input steps");
    InputScript script;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const auto& s = steps[i];
        // Errors point at the exact element: a bad stick in the third step is reported at path +
        // "/2/stick".
        const std::string at = path + "/" + std::to_string(i);
        if (!s.is_object()) throw LevelError(file, at, R"(expected a step like {"at": 1.0, "stick": [0, 1]})");
        InputStep step;
        if (!s.contains("at") || !s["at"].is_number() || s["at"].get<double>() < 0)
            throw LevelError(file, at + "/at", "expected a time >= 0 in seconds");
        step.at = s["at"].get<double>();
        for (auto it = s.begin(); it != s.end(); ++it) {
            const std::string& key = it.key();
            if (key == "at") continue;
            if (key == "stick") {
                const auto& v = it.value();
                if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
                    throw LevelError(file, at + "/stick", "expected [horizontal, vertical], each -1 .. 1");
                step.stick = Vec2(v[0].get<float>(), v[1].get<float>());
            } else if (key == "pointer") {
                if (!it.value().is_boolean()) throw LevelError(file, at + "/pointer", "expected true or false");
                step.pointer = it.value().get<bool>();
            } else {
                // Unknown keys are errors, so a misspelt key cannot be silently ignored.
                throw LevelError(file, at + "/" + key, "unknown key of an input step; expected at, stick or pointer");
            }
        }
        if (!step.stick && !step.pointer) throw LevelError(file, at, "expected a stick or pointer value");
        script.Add(step);
    }
    return script;
}

void InputScript::Add(const InputStep& step) {
    // upper_bound finds the first step with a later time, so steps with equal times keep the order
    // they were added in: adding 1, 2, 1 puts the second 1 between the first and the 2.
    auto pos = std::upper_bound(steps_.begin(), steps_.end(), step.at,
                                [](double t, const InputStep& s) { return t < s.at; });
    steps_.insert(pos, step);
}

}  // namespace eng
