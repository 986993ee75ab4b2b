/*
 * Checks calver::spline in three ways: against a dense solve within a tolerance, against a
 * step-by-step double version bit for bit, and against properties of the method itself, such as
 * straight lines passing unchanged. Tests that expect success go through smooth, which requires
 * the status ok and hands back the curve; the short-series test calls the library directly because
 * it expects another status. stepwise_smooth fixes the order of the arithmetic, so a
 * mathematically equal rearrangement in the library can still break the bit comparison.
 */
#include "numeric/spline.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace {

constexpr double kTwoPi = 2.0 * 3.14159265358979323846;

// The curve has at least one cell even for an empty series, and it starts at -12345 so that a cell
// left unwritten stands out in later comparisons.
std::vector<float> smooth(const std::vector<float>& y, int period, int mxy = 1 << 30) {
    std::vector<float> curve(std::max<std::size_t>(y.size(), 1), -12345.0f);
    const auto status =
        calver::spline(static_cast<int>(y.size()), y.data(), curve.data(), period, mxy);
    EXPECT_EQ(status, calver::spline_status::ok)
        << "n = " << y.size() << ", period " << period << ", mxy " << mxy;
    return curve;
}

// y(i) - (Q x)(i) with x solving (Q^T Q + p T) x = Q^T y by Gaussian elimination
// on the full matrix in long double: the same system, solved another way. T
// carries the same rounded thirds as the band.
std::vector<double> dense_smooth(const std::vector<float>& y, int period) {
    const int n = static_cast<int>(y.size());
    const int m = n - 2;
    const long double u = std::cos(kTwoPi / period);
    // p weighs T against Q^T Q and depends on the period only through u. Period 2 gives u = -1 and
    // p = 6 * 4 / 1 = 24; period 1 gives u = 1 and p = 0, which leaves Q^T Q alone.
    const long double p = 6.0L * (1.0L - u) * (1.0L - u) / (2.0L + u);
    std::vector<std::vector<long double>> q(n, std::vector<long double>(m, 0.0L));
    for (int k = 0; k < m; ++k) {
        q[k][k] = 1, q[k + 1][k] = -2, q[k + 2][k] = 1;
    }
    // The extra column m holds the right-hand side, so the row swaps and eliminations below carry
    // it along.
    std::vector<std::vector<long double>> a(m, std::vector<long double>(m + 1, 0.0L));
    for (int r = 0; r < m; ++r) {
        for (int c = 0; c < m; ++c) {
            for (int i = 0; i < n; ++i) {
                a[r][c] += q[i][r] * q[i][c];
            }
        }
        a[r][r] += p * 1.33333333333333L;
        if (r > 0) a[r][r - 1] += p * 0.33333333333333L;
        if (r + 1 < m) a[r][r + 1] += p * 0.33333333333333L;
        for (int i = 0; i < n; ++i) {
            a[r][m] += q[i][r] * y[i];
        }
    }
    for (int c = 0; c < m; ++c) {
        int pivot = c;
        for (int r = c + 1; r < m; ++r) {
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
        }
        std::swap(a[c], a[pivot]);
        for (int r = c + 1; r < m; ++r) {
            const long double f = a[r][c] / a[c][c];
            for (int k = c; k <= m; ++k) {
                a[r][k] -= f * a[c][k];
            }
        }
    }
    std::vector<long double> x(m);
    for (int r = m - 1; r >= 0; --r) {
        long double s = a[r][m];
        for (int k = r + 1; k < m; ++k) {
            s -= a[r][k] * x[k];
        }
        x[r] = s / a[r][r];
    }
    std::vector<double> curve(n);
    for (int i = 0; i < n; ++i) {
        long double e = 0;
        for (int k = 0; k < m; ++k) {
            e += q[i][k] * x[k];
        }
        curve[i] = static_cast<double>(y[i] - e);
    }
    return curve;
}

std::vector<float> random_series(int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> value(0.0f, 10.0f);
    std::vector<float> y(n);
    for (auto& v : y) {
        v = value(rng);
    }
    return y;
}

TEST(Spline, AgreesWithADenseSolveOfTheSameSystem) {
    std::vector<std::vector<float>> inputs;
    for (int n : {4, 5, 9, 60}) {
        inputs.push_back(random_series(n, n));
    }
    // A straight start makes the leading right-hand sides zero.
    std::vector<float> bent(40);
    for (int i = 0; i < 40; ++i) {
        const float fi = static_cast<float>(i);
        bent[i] = 1.0f + 0.25f * fi + (i > 20 ? 0.1f * (fi - 20.0f) * (fi - 20.0f) : 0.0f);
    }
    inputs.push_back(bent);
    for (const auto& y : inputs) {
        for (int period : {1, 2, 3, 15, 100}) {
            const auto curve = smooth(y, period);
            const auto expected = dense_smooth(y, period);
            for (std::size_t i = 0; i < y.size(); ++i) {
                ASSERT_NEAR(curve[i], expected[i], 1e-5 * (1.0 + std::fabs(expected[i])))
                    << "n = " << y.size() << ", period " << period << ", position " << i + 1;
            }
        }
    }
}

// The smoother written out step by step in double precision, positions from 1,
// for checking the library bit for bit on small series.
std::vector<float> stepwise_smooth(const std::vector<float>& series, int period) {
    const int n = static_cast<int>(series.size());
    const int m = n - 2;
    auto y = [&series](int i) { return static_cast<double>(series[i - 1]); };
    const double pi = 3.1415926535897936;    // one ulp above the double nearest to pi
    const double c1[5] = {0, 1, -4, 6, -2};  // c1[1..4]
    const double c2[4] = {0, 0, 0.33333333333333, 1.33333333333333};  // c2[1..3]
    const double omega = (pi * 2) / static_cast<double>(period);
    const double u = std::cos(omega);
    const double u_minus_1 = u + (-1.0);
    const double p = ((u_minus_1 * u_minus_1) * 6) / (2 + u);

    // Row i keeps the lower band of the symmetric matrix: a[i][j] belongs to column i - 3 + j, so
    // a[i][3] is the diagonal and row 4 holds columns 2, 3 and 4.
    std::vector<std::array<double, 4>> a(m + 1);  // a[i][1..3]
    std::vector<double> b(m + 1);                 // b[1..m]
    for (int i = 1; i <= m; ++i) {
        for (int j = 1; j <= 3; ++j) {
            a[i][j] = p * c2[j] + c1[j];
        }
        b[i] = (y(i + 1) * c1[4] + y(i)) + y(i + 2);
    }
    // The sums below read these three cells although rows 1 and 2 have no such columns; zeros make
    // their products vanish. Writing a[2][1] needs m of at least 2, so a series of four values or
    // more.
    a[1][1] = 0;
    a[1][2] = 0;
    a[2][1] = 0;

    const double rn = 1 / (static_cast<double>(m) * 16);
    // Cholesky decomposition in place, with the reciprocal of each diagonal element kept in
    // a[i][3] so that later steps multiply instead of dividing. With period 4 the band is about 1,
    // -3, 10: row 1 gives a[1][3] = 1 / sqrt(10) = 0.316, then a[2][2] = 0.316 * -3 = -0.949, and
    // the second pivot is 10 - 0.9 = 9.1.
    for (int i = 1; i <= m; ++i) {
        for (int j = std::max(1, 4 - i); j <= 3; ++j) {
            const int r = i - 3 + j;
            const double diagonal = a[i][j];
            double s = diagonal;
            for (int k = 1; k <= j - 1; ++k) {
                s = s - a[i][k] * a[r][3 - j + k];
            }
            if (j < 3) {
                a[i][j] = a[r][3] * s;
            } else {
                // The pivot s is lost when rn * s is zero, negative or too small to raise the
                // diagonal in double precision. With m = 3, s = 6 and a diagonal of 6, the sum is
                // 6 + 6 / 48 = 6.125 and the pivot is kept.
                if (diagonal >= diagonal + rn * s) return {calver::kSplineNotPositiveDefinite};
                a[i][3] = 1 / std::sqrt(s);
            }
        }
    }

    // Products with leading zeros are left out rather than subtracted, because -0.0 minus -0.0
    // would give 0.0 and lose the sign. When every b is zero, first_nonzero ends at m + 1.
    int first_nonzero = 1;
    while (first_nonzero <= m && b[first_nonzero] == 0) {
        ++first_nonzero;
    }
    for (int i = 1; i <= m; ++i) {
        double s = b[i];
        for (int k = std::max(1, 4 - i); k <= 2; ++k) {
            if (i - 3 + k >= first_nonzero) s = s - a[i][k] * b[i - 3 + k];
        }
        b[i] = a[i][3] * s;
    }
    // Back substitution with the transposed factor: a[t][3 - (t - i)] is the element of row t in
    // column i, so i = 4 and t = 6 reads a[6][1]. Row m has no later row to subtract and goes
    // first.
    b[m] = b[m] * a[m][3];
    for (int i = m - 1; i >= 1; --i) {
        double s = b[i];
        for (int t = i + 1; t <= std::min(m, i + 2); ++t) {
            s = s - b[t] * a[t][3 - (t - i)];
        }
        b[i] = a[i][3] * s;
    }

    std::vector<float> curve(n + 1);  // curve[1..n]
    // The correction Q x combines three neighbouring b, but the two positions at each end have
    // fewer and are set separately. With four values m is 2 and this loop does not run.
    for (int i = 3; i <= m; ++i) {
        curve[i] = static_cast<float>((b[i - 1] * c1[4] + b[i - 2]) + b[i]);
    }
    curve[1] = static_cast<float>(b[1]);
    curve[2] = static_cast<float>(c1[4] * b[1] + b[2]);
    curve[n] = static_cast<float>(b[m]);
    curve[n - 1] = static_cast<float>(b[m] * c1[4] + b[m - 1]);
    std::vector<float> smoothed(n);
    for (int i = 1; i <= n; ++i) {
        smoothed[i - 1] = series[i - 1] - curve[i];
    }
    return smoothed;
}

std::vector<std::uint32_t> bits_of(const std::vector<float>& values) {
    std::vector<std::uint32_t> bits(values.size());
    std::memcpy(bits.data(), values.data(), values.size() * sizeof(float));
    return bits;
}

TEST(Spline, MatchesTheStepwiseSmootherBitForBit) {
    struct row {
        std::vector<float> y;
        int period;
    };
    const row rows[] = {
        // The middle value comes out as rounding residue of order 1e-15, whose
        // bits follow from every double operation: a pi rounded to nearest or
        // exact thirds change it.
        {{9.75f, -2.625f, 0.0f, 4.625f, 2.25f}, 4},
        {{1.0f, 7.25f, 7.375f, 3.75f, 0.0f}, 3},
        // Large values on a straight line around a small one: only the order
        // (y(i + 1) * -2 + y(i)) + y(i + 2) gives these right-hand sides.
        {{1073741824.0f, 536870912.0f, 0.001f, -536870912.0f, -1073741824.0f}, 5},
        // Every right-hand side is zero, so the forward substitution skips all
        // rows and the signs of the zeros pass through unchanged.
        {{0.0f, -0.0f, 0.0f, -0.0f}, 3},
        {{2.0f, -1.5f, 4.25f, 0.5f, 3.0f, -2.75f, 1.0f, 6.5f}, 7},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(bits_of(smooth(r.y, r.period)), bits_of(stepwise_smooth(r.y, r.period)))
            << "n = " << r.y.size() << ", period " << r.period;
    }
}

// The values are multiples of 0.25 and exact in float, so every second difference is exactly zero,
// no correction arises and == is a fair comparison.
TEST(Spline, LeavesAStraightLineUnchanged) {
    for (float slope : {0.5f, -1.25f, 0.0f}) {
        std::vector<float> y(30);
        for (int i = 0; i < 30; ++i) {
            y[i] = 2.0f + slope * static_cast<float>(i);
        }
        for (int period : {1, 2, 10, 1000}) {
            EXPECT_EQ(smooth(y, period), y) << "slope " << slope << ", period " << period;
        }
    }
}

// Least-squares line through (i, y(i)) in double precision.
std::vector<double> least_squares_line(const std::vector<float>& y) {
    const double n = static_cast<double>(y.size());
    double si = 0, sy = 0, sii = 0, siy = 0;
    for (std::size_t k = 0; k < y.size(); ++k) {
        const double i = static_cast<double>(k + 1);
        si += i, sy += y[k], sii += i * i, siy += i * y[k];
    }
    const double slope = (siy - si * sy / n) / (sii - si * si / n);
    const double intercept = (sy - slope * si) / n;
    std::vector<double> line;
    for (std::size_t k = 0; k < y.size(); ++k) {
        line.push_back(intercept + slope * (static_cast<double>(k) + 1.0));
    }
    return line;
}

// With p = 0 the correction takes out everything that has a second difference, which leaves the
// best straight line. The longest series has exactly the 5002 values passed as mxy.
TEST(Spline, PeriodOneGivesTheLeastSquaresLine) {
    for (int n : {4, 50, 5002}) {
        const auto y = random_series(n, 100 + n);
        const auto curve = smooth(y, 1, 5002);
        const auto line = least_squares_line(y);
        ASSERT_NE(curve[0], calver::kSplineNotPositiveDefinite);
        for (int i = 0; i < n; ++i) {
            ASSERT_NEAR(curve[i], line[i], 1e-4) << "n = " << n << ", position " << i + 1;
        }
    }
}

// Amplitude of a sinusoid of `wavelength` steps after smoothing with `period`,
// measured away from the ends of a long series.
double passed_amplitude(int period, double wavelength) {
    const int n = 3000;
    std::vector<float> y(n);
    for (int i = 0; i < n; ++i) {
        y[i] = static_cast<float>(std::sin(kTwoPi * i / wavelength));
    }
    const auto curve = smooth(y, period);
    double top = 0;
    for (int i = 1000; i < 2000; ++i) {
        top = std::max(top, std::fabs(double(curve[i])));
    }
    return top;
}

// For a wave of the given period both parts of the system weigh the same: Q^T Q multiplies it by 4
// (1 - u)^2, and p T by p * 2 (2 + u) / 3, which is 4 (1 - u)^2 again. The correction is therefore
// half of the wave, and half remains.
TEST(Spline, HalvesASinusoidOfItsPeriod) {
    for (int period : {8, 40, 100}) {
        EXPECT_NEAR(passed_amplitude(period, period), 0.5, 0.003) << "period " << period;
    }
    EXPECT_GT(passed_amplitude(40, 400.0), 0.99);  // much longer waves pass
    EXPECT_LT(passed_amplitude(40, 10.0), 0.01);   // much shorter ones are removed
}

TEST(Spline, NegativePeriodActsLikeItsAbsoluteValue) {
    const auto y = random_series(25, 7);
    EXPECT_EQ(smooth(y, -12), smooth(y, 12));
}

// Dividing by a period of zero gives an infinite angle, whose cosine is NaN, and p spreads it to
// every value. A pivot test of the stepwise form compares false with NaN, so the status can still
// be ok, as smooth requires.
TEST(Spline, PeriodZeroGivesNaNEverywhere) {
    for (float v : smooth(random_series(10, 3), 0)) {
        EXPECT_TRUE(std::isnan(v));
    }
}

// The mark is expected in curve[0] even for n of 0 or -4, so a caller must supply one cell even
// when there are no values.
TEST(Spline, ShortSeriesMarksOnlyTheFirstValue) {
    for (int n : {3, 2, 1, 0, -4}) {
        float y[3] = {1, 2, 3};
        float curve[3] = {7, 8, 9};
        // Too short is reported before too long.
        EXPECT_EQ(calver::spline(n, y, curve, 10, 1), calver::spline_status::too_short)
            << "n = " << n;
        EXPECT_EQ(curve[0], calver::kSplineTooShort) << "n = " << n;
        EXPECT_EQ(curve[1], 8.0f) << "n = " << n;
        EXPECT_EQ(curve[2], 9.0f) << "n = " << n;
    }
}

TEST(Spline, SeriesAsLongAsTheCallerAcceptsIsSmoothed) {
    const auto y = random_series(10, 1);
    const auto curve = smooth(y, 5, 10);
    const auto expected = dense_smooth(y, 5);
    for (int i = 0; i < 10; ++i) {
        EXPECT_NEAR(curve[i], expected[i], 1e-5);
    }
}

}  // namespace
