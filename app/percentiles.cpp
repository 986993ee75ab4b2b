#include "app/percentiles.hpp"

namespace calver::app {

// In single precision throughout: the positions are truncated, not rounded
// (119 and 2280 for 2400 values).
percentile_positions positions_for(int n) {
    float count = static_cast<float>(n);
    float low = 0.05f * count;
    low = low + -0.5f;
    int p = static_cast<int>(low);
    if (p < 1) p = 1;
    float high = 0.95f * count;
    high = high + 0.5f;
    int q = static_cast<int>(high);
    if (q > n) q = n;
    return {(n + 1) / 2, p, q};
}

percentiles reduce_sorted(const float* work, int n) {
    const percentile_positions at = positions_for(n);
    const int k = at.median;
    float median = (work[k - 1] + work[n - k]) * 0.5f;
    return {median, work[at.p05 - 1], work[at.p95 - 1]};
}

}  // namespace calver::app
