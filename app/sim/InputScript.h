#pragma once

#include "engine/core/Math.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

namespace eng {
class Runtime;
}

namespace app {

// One timed step of a headless scenario, as written in an --input file.
struct InputStep {
    enum class Kind { Stick, Pointer, WalkTo, Call };
    double at = 0;  // [Units: s] simulated time since the run started
    Kind kind = Kind::Stick;
    eng::Vec2 stick{0, 0};
    bool pointer = false;
    int object = 0;  // walkTo target, or the object of a call
    std::string component;
    std::string operation;
};

// What applies input steps to a running game; parts the build lacks stay empty.
struct InputDriver {
    std::function<void(eng::Vec2)> setStick;
    std::function<void(bool)> setPointer;
    // Steers toward an object until the player stands near it; false when there is no player.
    std::function<bool(int objectId)> walkTo;
    // Runs before every frame: what a steering hand does between steps.
    std::function<void()> beforeFrame;
};

class InputScript {
public:
    // Throws std::runtime_error naming the file, the JSON path and what was expected.
    static InputScript Parse(const nlohmann::json& steps, const std::string& file);
    static InputScript Load(const std::string& path);

    // Applies, in file order, every step due by the end of the next frame of `dt`: a step
    // takes effect in the first frame whose clock reaches its time.
    void ApplyDue(eng::Runtime& runtime, const InputDriver& driver, double dt);
    const std::vector<InputStep>& steps() const { return steps_; }
    bool finished() const { return next_ >= steps_.size(); }

private:
    std::vector<InputStep> steps_;
    std::size_t next_ = 0;
};

}  // namespace app
