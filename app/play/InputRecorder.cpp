/*
 * Turns live input into the timed JSON steps of a replay: pointer and call steps queue without a
 * time until a frame stamps the whole queue, in order and ahead of that frame's stick step.
 */
#include "app/play/InputRecorder.h"

#include <fstream>
#include <stdexcept>

namespace app {

void InputRecorder::Pointer(bool held) { waiting_.push_back({{"pointer", held}}); }

void InputRecorder::Call(int object, const std::string& component, const std::string& operation) {
    waiting_.push_back({{"call", {{"object", object}, {"component", component}, {"operation", operation}}}});
}

void InputRecorder::Frame(double at, eng::Vec2 stick) {
    for (nlohmann::json& step : waiting_) {
        step["at"] = at;
        steps_.push_back(std::move(step));
    }
    waiting_.clear();
    // lastStick_ begins at (0, 0), so an idle opening adds no stick step, while letting go later
    // does add one.
    if (stick == lastStick_) return;
    lastStick_ = stick;
    // Floats widened to double print back to the very same float, so the replay reads
    // bit-identical stick values.
    steps_.push_back({{"at", at}, {"stick", {static_cast<double>(stick.x), static_cast<double>(stick.y)}}});
}

// Writes stamped steps only; those still waiting for a frame are left out.
void InputRecorder::Save(const std::string& path) const {
    std::ofstream out(path);
    if (!out) throw std::runtime_error(path + ": cannot write the recording");
    out << steps_.dump(1) << "\n";
    if (!out) throw std::runtime_error(path + ": cannot write the recording");
}

}  // namespace app
