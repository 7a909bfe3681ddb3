/*
 * Token-bucket limiting for the HTTP handlers: take charges one request against a shared bucket
 * and a per-source bucket, each refilled at its capacity per minute, and returns 0 to admit or the
 * seconds to wait. withinRate keys on the client's remote address and turns a refusal into a 429
 * answer with Retry-After.
 */
#include "Services.h"

#include <algorithm>
#include <cmath>

namespace orvan::devnet {

namespace {

// Sources the limiter remembers before it forgets those whose bucket is full again.
constexpr std::size_t kMaxTrackedSources = 4096;

} // namespace

double monotonicSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

RateLimiter::RateLimiter(RateLimit limit, Clock clock)
    : m_limit(limit), m_clock(std::move(clock)), m_total{limit.total, m_clock()}
{
}

bool RateLimiter::refill(Bucket &bucket, double capacity, double now) const
{
    // Refill is linear at capacity per 60 s and capped at capacity: with capacity 30, four idle
    // seconds add 2 tokens. A clock that went back adds nothing.
    bucket.tokens = std::min(capacity, bucket.tokens + std::max(0.0, now - bucket.at) * capacity / 60.0);
    bucket.at = now;
    return bucket.tokens >= 1.0;
}

int RateLimiter::take(const std::string &source)
{
    if (m_limit.perSource <= 0 && m_limit.total <= 0)
        return 0;
    std::lock_guard lock(m_mutex);
    const double now = m_clock();
    // Seconds until one request's worth is back in a bucket of this capacity.
    const auto wait = [](const Bucket &bucket, double capacity) {
        // With 0.5 tokens at capacity 30 this is ceil(0.5 * 60 / 30) = 1 s.
        return static_cast<int>(std::ceil((1.0 - bucket.tokens) * 60.0 / capacity));
    };
    int retryAfter = 0;
    if (m_limit.total > 0 && !refill(m_total, m_limit.total, now))
        retryAfter = wait(m_total, m_limit.total);
    Bucket *own = nullptr;
    if (m_limit.perSource > 0) {
        // This sweep runs only when the map is full and a new source arrives; sources whose bucket
        // has refilled completely are dropped, since a full bucket is what a new entry starts with
        // anyway.
        if (m_sources.size() >= kMaxTrackedSources && !m_sources.count(source))
            for (auto it = m_sources.begin(); it != m_sources.end();) {
                refill(it->second, m_limit.perSource, now);
                it = it->second.tokens >= m_limit.perSource ? m_sources.erase(it) : std::next(it);
            }
        own = &m_sources.try_emplace(source, Bucket{m_limit.perSource, now}).first->second;
        if (!refill(*own, m_limit.perSource, now))
            retryAfter = std::max(retryAfter, wait(*own, m_limit.perSource));
    }
    // Tokens come off only when both buckets admit, so a refused request costs nothing and the
    // longer of the two waits is reported.
    if (retryAfter > 0)
        return retryAfter;
    if (m_limit.total > 0)
        m_total.tokens -= 1.0;
    if (own)
        own->tokens -= 1.0;
    return 0;
}

bool withinRate(RateLimiter &limiter, const httplib::Request &req, httplib::Response &res)
{
    const int retryAfter = limiter.take(req.remote_addr);
    if (retryAfter == 0)
        return true;
    replyError(res, 429, "too many requests; try again in " + std::to_string(retryAfter) + " s");
    res.set_header("Retry-After", std::to_string(retryAfter));
    return false;
}

} // namespace orvan::devnet
