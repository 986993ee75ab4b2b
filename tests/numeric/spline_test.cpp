#include "numeric/spline.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace {

constexpr double kTwoPi = 2.0 * 3.14159265358979323846;

std::vector<float> smooth(const std::vector<float>& y, int period, int mxy = 1 << 30) {
    std::vector<float> curve(std::max<std::size_t>(y.size(), 1), -12345.0f);
    calver::spline(static_cast<int>(y.size()), y.data(), curve.data(), period, mxy);
    return curve;
}

// y(i) - (Q x)(i) with x solving (Q^T Q + p T) x = Q^T y by Gaussian elimination
// on the full matrix in long double: the same system, solved another way. T
// carries the same rounded thirds as the band.
std::vector<double> dense_smooth(const std::vector<float>& y, int period) {
    const int n = static_cast<int>(y.size());
    const int m = n - 2;
    const long double u = std::cos(kTwoPi / period);
    const long double p = 6.0L * (1.0L - u) * (1.0L - u) / (2.0L + u);
    std::vector<std::vector<long double>> q(n, std::vector<long double>(m, 0.0L));
    for (int k = 0; k < m; ++k) {
        q[k][k] = 1, q[k + 1][k] = -2, q[k + 2][k] = 1;
    }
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
        bent[i] = 1.0f + 0.25f * i + (i > 20 ? 0.1f * (i - 20) * (i - 20) : 0.0f);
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

TEST(Spline, LeavesAStraightLineUnchanged) {
    for (float slope : {0.5f, -1.25f, 0.0f}) {
        std::vector<float> y(30);
        for (int i = 0; i < 30; ++i) {
            y[i] = 2.0f + slope * i;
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
        line.push_back(intercept + slope * (k + 1.0));
    }
    return line;
}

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

TEST(Spline, PeriodZeroGivesNaNEverywhere) {
    for (float v : smooth(random_series(10, 3), 0)) {
        EXPECT_TRUE(std::isnan(v));
    }
}

TEST(Spline, ShortSeriesMarksOnlyTheFirstValue) {
    for (int n : {3, 2, 1, 0, -4}) {
        float y[3] = {1, 2, 3};
        float curve[3] = {7, 8, 9};
        calver::spline(n, y, curve, 10, 1);  // too short is reported before too long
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
