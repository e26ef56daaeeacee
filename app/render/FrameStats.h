#pragma once

#include <string>
#include <vector>

namespace app {

// Frame times and draw calls of a windowed run, for --stats and the frame-time benchmark.
class FrameStats {
public:
    // `work` is the time the frame took to simulate, draw and present, without the wait that
    // paces it; `drawCalls` what the renderer issued for it.
    void Add(double workSeconds, int drawCalls, int instances);

    std::size_t frames() const { return work_.size(); }
    // [Units: ms] The q-quantile (0.5: median) of frame work, by nearest rank; 0 without frames.
    double WorkMs(double q) const;
    int DrawCalls(double q) const;
    int maxDrawCalls() const;
    // A few lines for people: percentiles of frame time, draw calls, instances.
    std::string Summary() const;

private:
    std::vector<double> work_;
    std::vector<int> drawCalls_;
    std::vector<int> instances_;
};

}  // namespace app
