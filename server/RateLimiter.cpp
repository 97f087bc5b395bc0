// Token buckets per client.
#include "server/RateLimiter.h"

#include <algorithm>

namespace gf::scores {

bool RateLimiter::allow(const std::string& address, Clock::time_point now) {
    if (perSecond_ <= 0) return true;
    std::lock_guard lock(mutex_);
    // The table forgets clients whose bucket has filled again, so that it stays small however
    // many addresses come by.
    constexpr std::size_t kMostClients = 100000;
    if (buckets_.size() >= kMostClients) {
        std::erase_if(buckets_, [&](const auto& entry) {
            return entry.second.tokens + std::chrono::duration<double>(now - entry.second.filled).count() * perSecond_ >= burst_;
        });
    }
    auto [it, fresh] = buckets_.try_emplace(address, Bucket{burst_, now});
    Bucket& bucket = it->second;
    if (!fresh) {
        const double elapsed = std::chrono::duration<double>(now - bucket.filled).count();
        bucket.tokens = std::min(burst_, bucket.tokens + std::max(0.0, elapsed) * perSecond_);
        bucket.filled = now;
    }
    if (bucket.tokens < 1.0) return false;
    bucket.tokens -= 1.0;
    return true;
}

}  // namespace gf::scores
