// Frame timing of the window loop, summarised at exit (--frame-stats).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gf::desktop {

class FrameStats {
public:
    // One loop turn: the milliseconds spent stepping (and drawing, when `drew`), and the time
    // since the previous turn's start.
    void add(double workMs, double intervalMs, bool drew);
    std::uint64_t frames() const { return frames_; }
    std::uint64_t framesDrawn() const { return drawn_; }

    // The q-quantile (0 to 1) of the values, nearest rank; 0 for none.
    static double quantile(std::vector<double> values, double q);
    static double mean(const std::vector<double>& values);
    // Several lines: step time of all frames, of drawn frames, and the interval between frames,
    // each as median and 99th percentile (and the mean interval).
    std::string report(double seconds) const;

private:
    static constexpr std::size_t kMaxSamples = 1 << 20;
    std::vector<double> work_, drawnWork_, interval_;
    std::uint64_t frames_ = 0, drawn_ = 0;
};

}  // namespace gf::desktop
