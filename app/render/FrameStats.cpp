/*
 * Records one sample per frame in three parallel vectors and derives quantiles from them on
 * request. Add only appends, while each quantile query copies and sorts a whole vector, so queries
 * cost far more than recording and suit the end of a run.
 */
#include "app/render/FrameStats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace app {

namespace {
// Takes the vector by value so sorting leaves the recorded order alone. With four samples and q =
// 0.5 the rank is 2, giving index 1, the lower middle sample; q = 0 gives the smallest.
template <class T>
T Quantile(std::vector<T> v, double q) {
    if (v.empty()) return T{};
    std::sort(v.begin(), v.end());
    const double rank = std::ceil(std::clamp(q, 0.0, 1.0) * static_cast<double>(v.size()));
    const std::size_t i = rank < 1 ? 0 : static_cast<std::size_t>(rank) - 1;
    return v[std::min(i, v.size() - 1)];
}
}  // namespace

void FrameStats::Add(double workSeconds, int drawCalls, int instances) {
    work_.push_back(workSeconds);
    drawCalls_.push_back(drawCalls);
    instances_.push_back(instances);
}

double FrameStats::WorkMs(double q) const { return Quantile(work_, q) * 1000.0; }
int FrameStats::DrawCalls(double q) const { return Quantile(drawCalls_, q); }
int FrameStats::maxDrawCalls() const { return drawCalls_.empty() ? 0 : *std::max_element(drawCalls_.begin(), drawCalls_.end()); }

std::string FrameStats::Summary() const {
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  "frames: %zu\n"
                  "frame time ms: median %.2f, p90 %.2f, p99 %.2f, max %.2f\n"
                  "draw calls: median %d, max %d\n"
                  "instances: median %d\n",
                  frames(), WorkMs(0.5), WorkMs(0.9), WorkMs(0.99), WorkMs(1.0), DrawCalls(0.5), maxDrawCalls(),
                  Quantile(instances_, 0.5));
    return buf;
}

}  // namespace app
