/*
 * Checks pearsn, crank and spear against hand-worked values, degenerate input and, for spear, an
 * independent calculation in double precision. Apart from the shortest series, the spear cases go
 * through spear_of, which supplies the two work arrays and returns them with the statistics,
 * because their final contents are checked too. The independent route ranks by plain counting in
 * mid_ranks and correlates those ranks in pearson, so it needs no sorting or tie handling of its
 * own.
 */
#include "numeric/correlation.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace {

// The means are 3 and 4, and the deviations give sxy = 6, sxx = 10 and syy = 6. The slope b is
// therefore 6 / 10 = 0.6, the intercept a is 4 - 0.6 * 3 = 2.2, and r is 6 / sqrt(60) = sqrt(0.6).
TEST(Pearsn, WorkedExample) {
    const float x[] = {1, 2, 3, 4, 5};
    const float y[] = {2, 4, 5, 4, 5};
    float r, a, b;
    calver::pearsn(x, y, 5, r, a, b);
    EXPECT_NEAR(r, std::sqrt(0.6f), 1e-6f);
    EXPECT_NEAR(b, 0.6f, 1e-6f);
    EXPECT_NEAR(a, 2.2f, 1e-6f);
}

TEST(Pearsn, ExactFallingLine) {
    const float x[] = {-2, 0, 1, 4, 7, 8};
    float y[6];
    for (int i = 0; i < 6; ++i) {
        y[i] = 10.0f - 1.5f * x[i];
    }
    float r, a, b;
    calver::pearsn(x, y, 6, r, a, b);
    EXPECT_NEAR(r, -1.0f, 1e-6f);
    EXPECT_NEAR(b, -1.5f, 1e-5f);
    EXPECT_NEAR(a, 10.0f, 1e-5f);
}

// With y constant its sum of squared deviations is 0, so r comes out as 0 / 0.
TEST(Pearsn, ConstantSeriesGivesNaN) {
    const float x[] = {1, 2, 3};
    const float y[] = {4, 4, 4};
    float r, a, b;
    calver::pearsn(x, y, 3, r, a, b);
    EXPECT_TRUE(std::isnan(r));
}

// Each row is already ordered, ascending or descending, since crank ranks by position. Equal
// values share the mean of the positions they occupy, and the tie sum adds t^3 - t for each group
// of t equal values: in the first row the pair gives 6 and the triple 24, together 30.
TEST(Crank, RanksAndTieSums) {
    struct row {
        std::vector<float> values, ranks;
        float ties;
    };
    const row rows[] = {
        {{1, 2, 2, 3, 3, 3, 4}, {1, 2.5, 2.5, 5, 5, 5, 7}, 30},
        {{9, 7, 7, 4}, {1, 2.5, 2.5, 4}, 6},
        {{1, 2, 3, 3}, {1, 2, 3.5, 3.5}, 6},  // tie group at the very end
        {{5, 5, 6}, {1.5, 1.5, 3}, 6},
        {{8}, {1}, 0},
        {{4, 4, 4, 4, 4}, {3, 3, 3, 3, 3}, 120},
        {{1, 1, 2, 2}, {1.5, 1.5, 3.5, 3.5}, 12},
    };
    for (const auto& r : rows) {
        // crank replaces the values by their ranks in place, hence the copy. Starting ties at -1
        // makes the row without ties prove that 0 was really written.
        auto x = r.values;
        float ties = -1;
        calver::crank(static_cast<int>(x.size()), x.data(), ties);
        EXPECT_EQ(x, r.ranks);
        EXPECT_EQ(ties, r.ties);
    }
}

TEST(Crank, EmptySeriesHasNoTies) {
    float x[1] = {42};
    float ties = -1;
    calver::crank(0, x, ties);
    EXPECT_EQ(ties, 0.0f);
    EXPECT_EQ(x[0], 42.0f);
}

struct spearman {
    std::vector<float> wx, wy;
    float rs, t, prs;
};

// The count and both work arrays take their size from x, so y must hold at least as many values.
spearman spear_of(const std::vector<float>& x, const std::vector<float>& y) {
    spearman s{std::vector<float>(x.size()), std::vector<float>(x.size()), 0, 0, 0};
    calver::spear(x.data(), y.data(), static_cast<int>(x.size()), s.wx.data(), s.wy.data(), s.rs,
                  s.t, s.prs);
    return s;
}

// The rank differences are 1, 1, 1, 1, 0, so rs = 1 - 6 * 4 / (5 * 24) = 0.8 and t = 0.8 * sqrt(3
// / (1 - 0.64)) = 4 / sqrt(3). Taken by decreasing y, the x values are 5, 3, 4, 1, 2, whose ranks
// from the largest are the expected wx.
TEST(Spear, WorkedExampleWithoutTies) {
    const std::vector<float> x = {1, 2, 3, 4, 5};
    const std::vector<float> y = {2, 1, 4, 3, 5};
    const auto s = spear_of(x, y);
    EXPECT_NEAR(s.rs, 0.8f, 1e-6f);
    EXPECT_NEAR(s.t, 4.0f / std::sqrt(3.0f), 1e-5f);
    EXPECT_NEAR(s.prs, 0.103f, 0.0005f);
    EXPECT_EQ(s.wx, (std::vector<float>{1, 3, 2, 5, 4}));
    EXPECT_EQ(s.wy, (std::vector<float>{1, 2, 3, 4, 5}));
}

// The tied x values both get rank 1.5. The rank deviations then give 4.5 / sqrt(4.5 * 5) = 3 /
// sqrt(10), and t = rs * sqrt(2 / (1 - 0.9)), about 4.243.
TEST(Spear, WorkedExampleWithATie) {
    const auto s = spear_of({1, 1, 2, 3}, {1, 2, 3, 4});
    EXPECT_NEAR(s.rs, 3.0f / std::sqrt(10.0f), 1e-6f);
    EXPECT_NEAR(s.t, 4.243f, 0.0005f);
    EXPECT_NEAR(s.prs, 0.049f, 0.0005f);
}

// Mid-ranks counted from the smallest value, by counting.
std::vector<double> mid_ranks(const std::vector<float>& v) {
    std::vector<double> ranks;
    for (float a : v) {
        double below = 0, equal = 0;
        for (float b : v) {
            below += b < a;
            equal += b == a;
        }
        // equal includes the value itself and so is at least 1. In {1, 2, 2} each 2 has below = 1
        // and equal = 2, giving 2.5, the mean of positions 2 and 3.
        ranks.push_back(below + (equal + 1) / 2);
    }
    return ranks;
}

double pearson(const std::vector<double>& a, const std::vector<double>& b) {
    const double n = static_cast<double>(a.size());
    double ma = 0, mb = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        ma += a[i] / n, mb += b[i] / n;
    }
    double sab = 0, saa = 0, sbb = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        sab += (a[i] - ma) * (b[i] - mb);
        saa += (a[i] - ma) * (a[i] - ma);
        sbb += (b[i] - mb) * (b[i] - mb);
    }
    return sab / std::sqrt(saa * sbb);
}

TEST(Spear, EqualsPearsonOfMidRanksAndPairsEachObservationsRanks) {
    std::mt19937 rng(17);
    for (int trial = 0; trial < 20; ++trial) {
        const int n = 10 + trial * 7;
        std::vector<float> x(n), y(n);
        for (int i = 0; i < n; ++i) {
            x[i] = static_cast<float>(rng() % 12);
            // Odd trials negate the trend, so both signs of rs are covered; the small integer
            // ranges force many ties.
            y[i] = x[i] * (trial % 2 ? -1.0f : 1.0f) + static_cast<float>(rng() % 9);
        }
        const auto xs = x, ys = y;
        const auto s = spear_of(x, y);
        EXPECT_EQ(x, xs);
        EXPECT_EQ(y, ys);

        const auto rx = mid_ranks(x), ry = mid_ranks(y);
        // Ranking from the smallest instead of the largest reverses both series, which leaves
        // their correlation unchanged.
        EXPECT_NEAR(s.rs, pearson(rx, ry), 2e-5) << "n = " << n;

        // Position j of wx and wy holds the two ranks (largest value first) of
        // one observation, with the observations in order of decreasing y.
        std::vector<std::pair<double, double>> expected, got;
        for (int i = 0; i < n; ++i) {
            // n + 1 - r turns a rank counted from the smallest into one counted from the largest,
            // and keeps mid-ranks exact.
            expected.emplace_back(n + 1 - rx[i], n + 1 - ry[i]);
            got.emplace_back(s.wx[i], s.wy[i]);
        }
        EXPECT_TRUE(std::is_sorted(s.wy.begin(), s.wy.end()));
        // The order among observations with equal y is left open, so both lists are sorted and
        // compared as collections of pairs.
        std::sort(expected.begin(), expected.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, expected) << "n = " << n;
    }
}

// Perfectly monotonic data: rs is exactly 1 or -1 and t infinite, whose
// probability is the limit 0 (infinity over infinity in the approximation
// would give NaN).
TEST(Spear, PerfectlyMonotonicDataHaveInfiniteTAndProbabilityZero) {
    struct row {
        const char* what;
        std::vector<float> x, y;
        float rs;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const row rows[] = {
        {"increasing", {1, 2, 3, 4, 5, 6}, {10, 20, 30, 40, 50, 60}, 1.0f},
        {"decreasing", {1, 2, 3, 4, 5, 6}, {60, 50, 40, 30, 20, 10}, -1.0f},
        {"decreasing, unordered",
         {3, 1, 4, 5, 9, 2, 6, 8, 7, 10, 12, 11},
         {-3, -1, -4, -5, -9, -2, -6, -8, -7, -10, -12, -11},
         -1.0f},
        {"increasing with a shared tie", {1, 1, 2, 3}, {5, 5, 7, 9}, 1.0f},
        {"decreasing with a shared tie", {1, 1, 2, 3}, {9, 9, 7, 5}, -1.0f},
    };
    for (const auto& r : rows) {
        const auto s = spear_of(r.x, r.y);
        EXPECT_EQ(s.rs, r.rs) << r.what;
        EXPECT_EQ(s.t, r.rs * inf) << r.what;
        EXPECT_EQ(s.prs, 0.0f) << r.what;
    }
}

TEST(Spear, FewerThanTwoPairsGiveNaNAndStayInsideTheArrays) {
    float x[2] = {3, 99};
    float y[2] = {4, 99};
    float wx[2] = {-1, -1};
    float wy[2] = {-1, -1};
    // The second elements are sentinels that must survive. The work arrays are not reset between
    // passes, so the checks after the loop see the combined effect of all three counts.
    for (int n : {1, 0, -3}) {
        float rs = 0, t = 0, prs = 0;
        calver::spear(x, y, n, wx, wy, rs, t, prs);
        EXPECT_TRUE(std::isnan(rs)) << "n = " << n;
        EXPECT_TRUE(std::isnan(t)) << "n = " << n;
        EXPECT_TRUE(std::isnan(prs)) << "n = " << n;
    }
    EXPECT_EQ(wx[0], 1.0f);  // the single observation has rank 1
    EXPECT_EQ(wy[0], 1.0f);
    EXPECT_EQ(wx[1], -1.0f);
    EXPECT_EQ(wy[1], -1.0f);
}

}  // namespace
