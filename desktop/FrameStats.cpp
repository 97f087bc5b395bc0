// Frame statistics.
#include "desktop/FrameStats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace gf::desktop {

void FrameStats::add(double workMs, double intervalMs, bool drew) {
    ++frames_;
    if (drew) ++drawn_;
    if (work_.size() >= kMaxSamples) return;
    work_.push_back(workMs);
    if (drew) drawnWork_.push_back(workMs);
    if (intervalMs >= 0) interval_.push_back(intervalMs);
}

double FrameStats::quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    q = std::clamp(q, 0.0, 1.0);
    auto rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(v.size())));
    std::size_t k = rank == 0 ? 0 : rank - 1;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
    return v[k];
}

double FrameStats::mean(const std::vector<double>& v) {
    if (v.empty()) return 0;
    double sum = 0;
    for (double x : v) sum += x;
    return sum / static_cast<double>(v.size());
}

std::string FrameStats::report(double seconds) const {
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  "frame stats: %llu frames in %.1f s, %llu drawn\n"
                  "  step, all frames:    median %.3f ms, p99 %.3f ms\n"
                  "  step, drawn frames:  median %.3f ms, p99 %.3f ms\n"
                  "  interval:            median %.3f ms, p99 %.3f ms, mean %.3f ms\n",
                  static_cast<unsigned long long>(frames_), seconds, static_cast<unsigned long long>(drawn_),
                  quantile(work_, 0.5), quantile(work_, 0.99), quantile(drawnWork_, 0.5),
                  quantile(drawnWork_, 0.99), quantile(interval_, 0.5), quantile(interval_, 0.99), mean(interval_));
    return buf;
}

}  // namespace gf::desktop
