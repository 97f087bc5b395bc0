// How many requests one client may make: a bucket of tokens per client address that fills at a
// steady rate up to a burst; a request takes a token or is turned away (429).
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace gf::scores {

class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;
    // `perMinute` requests a minute on average, `burst` at once; perMinute 0 lets everything by.
    RateLimiter(double perMinute, double burst) : perSecond_(perMinute / 60.0), burst_(burst) {}

    // Whether the client at `address` may make a request at `now` (which then takes a token).
    bool allow(const std::string& address, Clock::time_point now = Clock::now());

private:
    struct Bucket {
        double tokens;
        Clock::time_point filled;
    };
    double perSecond_, burst_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace gf::scores
