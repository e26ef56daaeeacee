#pragma once

#include <cstdint>

namespace eng {

// The clocks of a runtime. Inside a fixed step delta() is the fixed step, so physics code
// reads the time it is integrating over.
class Time {
public:
    // Timers end once the time they counted reaches their length minus this, so 120 frames
    // of 1/60 s are exactly 2 s despite binary rounding.
    static constexpr double kTolerance = 1e-6;
    // [Units: s] The physics step unless a project sets another.
    static constexpr double kDefaultFixedDelta = 0.02;

    double delta() const { return inFixedStep_ ? fixedDelta_ : delta_; }
    double unscaledDelta() const { return unscaledDelta_; }
    double time() const { return time_; }
    double unscaledTime() const { return unscaledTime_; }
    double fixedDelta() const { return fixedDelta_; }
    // [Units: s] [Limit: > 0]
    void SetFixedDelta(double s) { if (s > 0) fixedDelta_ = s; }
    double timeScale() const { return timeScale_; }
    // [Limit: >= 0] 0 pauses scaled time; unscaled timers go on.
    void SetTimeScale(double s) { timeScale_ = s < 0 ? 0 : s; }
    std::uint64_t frameCount() const { return frame_; }
    bool inFixedStep() const { return inFixedStep_; }
    // Paces windowed runs; headless runs keep their fixed frame time. 0 or less: unpaced.
    int targetFrameRate() const { return targetFrameRate_; }
    void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }

private:
    friend class Runtime;
    double delta_ = 0;
    double unscaledDelta_ = 0;
    double time_ = 0;
    double unscaledTime_ = 0;
    double fixedDelta_ = kDefaultFixedDelta;
    double timeScale_ = 1;
    double accumulator_ = 0;
    std::uint64_t frame_ = 0;
    bool inFixedStep_ = false;
    int targetFrameRate_ = -1;
};

}  // namespace eng
