#include "numeric/correlation.hpp"

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>

#include "numeric/sorting.hpp"

namespace calver {

void pearsn(const float* xs, const float* ys, int n, float& r, float& a, float& b) {
    auto x = [xs](std::int64_t k) { return xs[k - 1]; };  // positions 1 to n
    auto y = [ys](std::int64_t k) { return ys[k - 1]; };
    float sx = 0.0f;
    float sy = 0.0f;
    for (std::int64_t j = 1; j <= n; ++j) {
        sx += x(j);
        sy += y(j);
    }
    const float ax = sx / static_cast<float>(n);
    const float ay = sy / static_cast<float>(n);
    float sxx = 0.0f;
    float syy = 0.0f;
    float sxy = 0.0f;
    for (std::int64_t j = 1; j <= n; ++j) {
        const float dx = x(j) - ax;
        const float dy = y(j) - ay;
        sxx += dx * dx;
        syy += dy * dy;
        sxy += dx * dy;
    }
    r = sxy / std::sqrt(sxx * syy);
    // The slope comes from r and the two standard deviations, not sxy / sxx.
    const float dof = static_cast<float>(n - 1);
    b = (std::sqrt(syy / dof) / std::sqrt(sxx / dof)) * r;
    a = ay - b * ax;
}

void crank(int n, float* values, float& ties) {
    // Positions are 64-bit: a run that ends the series takes jt to n + 1, and the
    // rank of a run adds two positions.
    auto x = [values](std::int64_t k) -> float& { return values[k - 1]; };  // positions 1 to n
    ties = 0.0f;
    std::int64_t j = 1;
    while (j < n) {
        if (x(j + 1) != x(j)) {
            x(j) = static_cast<float>(j);
            ++j;
            continue;
        }
        std::int64_t jt = j + 1;
        while (jt <= n && x(jt) == x(j)) {
            ++jt;
        }
        const float rank = 0.5f * static_cast<float>(j + jt - 1);
        for (std::int64_t k = j; k < jt; ++k) {
            x(k) = rank;
        }
        const float m = static_cast<float>(jt - j);
        ties = m * m * m + ties - m;
        j = jt;
    }
    if (j == n) x(n) = static_cast<float>(n);
}

void spear(const float* xs, const float* ys, int n, float* wxs, float* wys, float& rs, float& t,
           float& prs) {
    auto wx = [wxs](std::int64_t k) -> float& { return wxs[k - 1]; };  // positions 1 to n
    auto wy = [wys](std::int64_t k) -> float& { return wys[k - 1]; };
    for (std::int64_t j = 1; j <= n; ++j) {
        wx(j) = xs[j - 1];
        wy(j) = ys[j - 1];
    }
    // Each sort carries the other series' values (then ranks) along, so that
    // position j of wx and wy always belongs to one observation.
    float sf;
    float sg;
    sort2(n, wxs, wys);
    crank(n, wxs, sf);
    sort2(n, wys, wxs);
    crank(n, wys, sg);
    if (n < 2) {
        rs = t = prs = std::numeric_limits<float>::quiet_NaN();
        return;
    }
    float d = 0.0f;
    for (std::int64_t j = 1; j <= n; ++j) {
        const float diff = wx(j) - wy(j);
        d += diff * diff;
    }
    const float en = static_cast<float>(n);
    const float en3n = en * en * en - en;
    const float fac = (1.0f - sf / en3n) * (1.0f - sg / en3n);
    rs = (1.0f - (6.0f / en3n) * (d + (sf + sg) / 12.0f)) / std::sqrt(fac);
    t = rs * std::sqrt((en - 2.0f) / ((1.0f - rs) * (1.0f + rs)));
    // The degrees of freedom are the whole part of en - 2 in single precision
    // (n - 2 while n is exact as a float); from n = 2^31 - 64 on it rounds to 2^31,
    // which no int holds, and INT_MAX stands in for it.
    const float dof = en - 2.0f;
    prs = prob(kStudentT, t, dof >= 2147483648.0f ? INT_MAX : static_cast<int>(dof), 0);
}

}  // namespace calver
