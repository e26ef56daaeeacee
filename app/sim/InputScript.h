#pragma once

#include "engine/core/Math.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <stdexcept>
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
    std::size_t index = 0;  // where the step stands in the file, for messages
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

// A step the running game cannot carry out when it comes due (its object is not in the
// scene, or has no such component or operation): a mistake in the input file, which the
// runner reports with the file and the step's path and exit status 2.
class InputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class InputScript {
public:
    // Throws std::runtime_error naming the file, the JSON path and what was expected.
    static InputScript Parse(const nlohmann::json& steps, const std::string& file);
    static InputScript Load(const std::string& path);

    // Applies, in file order, every step due by the end of the next frame of `dt`: a step
    // takes effect in the first frame whose clock reaches its time. Throws InputError for a
    // step whose object, component or operation the scene does not have then.
    void ApplyDue(eng::Runtime& runtime, const InputDriver& driver, double dt);
    const std::vector<InputStep>& steps() const { return steps_; }
    bool finished() const { return next_ >= steps_.size(); }

private:
    std::string file_;
    std::vector<InputStep> steps_;
    std::size_t next_ = 0;
};

}  // namespace app
