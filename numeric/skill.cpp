/*
 * Scores estimates against observations. rece forms the scores from sums of deviations from a
 * reference mean, and mnsd gives a mean and a spread. crosval uses both: it refits a line with
 * pearsn for each left-out pair and hands the predictions to rece. A zero divisor shows up as NaN
 * or infinity in the results.
 */
#include "numeric/skill.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "numeric/correlation.hpp"

namespace calver {

void rece(const float* obs, const float* est, int n, float refmean, float& re, float& re_sq,
          float& re_means, float& re_cross, float& ce) {
    double sa = 0.0;
    double saa = 0.0;
    double sb = 0.0;
    double sbb = 0.0;
    double sab = 0.0;
    double sdd = 0.0;
    const double ref = refmean;
    for (int i = 0; i < n; ++i) {
        const double a = static_cast<double>(obs[i]) - ref;
        const double b = static_cast<double>(est[i]) - ref;
        sa += a;
        saa += a * a;
        sb += b;
        sbb += b * b;
        sab += a * b;
        const double diff = a - b;
        sdd += diff * diff;
    }
    const double count = n;
    const double abar = sa / count;
    const double bbar = sb / count;
    // The three terms add up to (2 sab - sbb) / saa, which equals 1 - sdd / saa. For obs 1, 3, est
    // 1, 2 and refmean 1 they are 0.5, -0.25 and 0.5, so re is 0.75, while ce is 1 - 1 / (4 - 2) =
    // 0.5.
    re_means = static_cast<float>(count * 2.0 * abar * bbar / saa);
    re_sq = static_cast<float>(-(sbb / saa));
    re_cross = static_cast<float>(2.0 * (sab - bbar * abar * count) / saa);
    // Saa less N times the squared mean deviation is the spread of the
    // observations about their own mean.
    ce = static_cast<float>(1.0 - sdd / (saa - abar * abar * count));
    re = re_means + re_sq + re_cross;
}

void mnsd(const float* values, int n, float& mean, float& sd, int nlost) {
    auto x = [values](int k) { return values[k - 1]; };  // positions 1 to n
    float squares = 0.0f;
    if (n >= 1) {
        float sum = 0.0f;
        for (int i = 1; i <= n; ++i) {
            sum += x(i);
        }
        mean = sum / static_cast<float>(n);
        for (int i = 1; i <= n; ++i) {
            const float dev = x(i) - mean;
            squares += dev * dev;
        }
    } else {
        mean = 0.0f / static_cast<float>(n);
    }
    // With n 10 and nlost 2 the divisor is 7. A divisor of 0 gives infinity, or NaN when squares
    // is 0 too.
    sd = std::sqrt(squares / (static_cast<float>(n) - 1.0f - static_cast<float>(nlost)));
}

void crosval(const float* xs, const float* ys, int n, float& re, float& se, int nlost) {
    auto x = [xs](int k) { return xs[k - 1]; };  // positions 1 to n
    auto y = [ys](int k) { return ys[k - 1]; };
    const int kept = n - 1;  // size of every leave-one-out sample
    // At least 1, since a negative n would convert to a huge size.
    const auto size = static_cast<std::size_t>(std::max(n, 1));
    std::vector<float> diff(size);
    std::vector<float> predicted(size);
    std::vector<float> kept_x(size);
    std::vector<float> kept_y(size);

    for (int i = 1; i <= n; ++i) {
        diff[i - 1] = x(i) - y(i);
    }
    float diff_mean;
    mnsd(diff.data(), n, diff_mean, se, nlost);

    float sum_y = 0.0f;
    for (int i = 1; i <= n; ++i) {
        sum_y += y(i);
        int k = 0;
        for (int j = 1; j <= n; ++j) {
            if (j == i) continue;
            kept_x[k] = x(j);
            kept_y[k] = y(j);
            ++k;
        }
        float r;
        float a;
        float b;
        // The kept pairs must differ in x: with x of 1, 1, 2, leaving out the third makes its
        // prediction NaN, and re with it.
        pearsn(kept_x.data(), kept_y.data(), kept, r, a, b);
        predicted[i - 1] = x(i) * b + a;
    }
    const float mean_y = sum_y / static_cast<float>(n);

    float re_sq;
    float re_means;
    float re_cross;
    float ce;
    rece(ys, predicted.data(), n, mean_y, re, re_sq, re_means, re_cross, ce);
}

}  // namespace calver
