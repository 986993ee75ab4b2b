#include <cmath>
#include <limits>
#include <utility>

#include "numeric/correlation.hpp"

namespace calver {
namespace {

// Upper tail of the standard normal distribution at z >= 0 (Hastings), 0 where
// the exponential would leave the single-precision range.
float normal_upper_tail(float z) {
    const float e = -(z * z) / 2.0f;
    if (e < -124.0f || e > 124.0f) return 0.0f;
    const float tau = 1.0f / (1.0f + 0.2316419f * z);
    const float poly =
        0.3193815f + tau * (-0.3565638f + tau * (1.781478f + tau * (-1.821256f + tau * 1.330274f)));
    return 0.3989423f * std::exp(e) * tau * poly;
}

// Paulson's normal deviate of an F ratio g >= 1 with d1 and d2 degrees of
// freedom. The sign is kept: a ratio just above 1 with d1 > d2 lies below the
// middle of its distribution and gives a negative deviate.
float paulson_deviate(float g, float d1, float d2) {
    const float third = 1.0f / 3.0f;
    const float two_thirds = 2.0f / 3.0f;
    const float a1 = 2.0f / d1 / 9.0f;
    const float a2 = 2.0f / d2 / 9.0f;
    float z = ((1.0f - a2) * std::pow(g, third) - 1.0f + a1) /
              std::sqrt(std::fabs(a2 * std::pow(g, two_thirds) + a1));
    // Small second degrees of freedom: Paulson's correction of the tail.
    if (d2 <= 3.0f) {
        const float z2 = z * z;
        z = z * (1.0f + 0.08f * (z2 * z2) / (d2 * d2 * d2));
    }
    return z;
}

}  // namespace

float prob(int kind, float stat, int df1, int df2) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    if (kind == kNormal) return 2.0f * normal_upper_tail(std::fabs(stat));

    // Every kind becomes an F ratio f with degrees of freedom d1 and d2.
    float f;
    float d1;
    float d2;
    if (kind == kStudentT) {
        if (df1 < 0) return nan;
        f = stat * stat;
        d1 = 1.0f;
        d2 = static_cast<float>(df1);
    } else if (kind == kFisherF) {
        if (df1 < 0 || df2 < 0) return nan;
        if (stat < 0.0f) return 1.0f;
        f = stat;
        d1 = static_cast<float>(df1);
        d2 = static_cast<float>(df2);
    } else {  // chi-square: F with a practically infinite second degrees of freedom
        if (df1 < 1) return nan;
        if (stat < 0.0f) return 1.0f;
        f = stat / static_cast<float>(df1);
        d1 = static_cast<float>(df1);
        d2 = 1.0e10f;
    }
    // An infinite ratio (an infinite statistic, or a t whose square overflows)
    // would make Paulson's deviate infinity over infinity, a NaN. Its limit is
    // returned instead: such a ratio lies beyond the whole distribution, unless
    // zero degrees of freedom leave nothing to test, as for every finite ratio.
    if (std::isinf(f)) return d1 * d2 == 0.0f ? 1.0f : 0.0f;
    if (d1 * d2 * f == 0.0f) return 1.0f;

    // The approximation is taken in the upper tail of whichever of F and 1/F
    // exceeds 1; for f < 1 the complement answers the question asked.
    float g = f;
    if (f < 1.0f) {
        g = 1.0f / f;
        // A ratio so close to 0 that its reciprocal overflows lies below the
        // whole distribution, the limit being 1 as it is for the ratio 0.
        if (std::isinf(g)) return 1.0f;
        std::swap(d1, d2);
    }
    const float z = paulson_deviate(g, d1, d2);
    float q = normal_upper_tail(std::fabs(z));
    if (z < 0.0f) q = 1.0f - q;
    if (f < 1.0f) q = 1.0f - q;
    return q;
}

}  // namespace calver
