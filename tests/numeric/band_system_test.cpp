#include "numeric/detail/band_system.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace {

using calver::detail::band_system;

// Fills a three-row system from its lower band: row i holds the elements
// (i, i - 2), (i, i - 1) and (i, i).
band_system three_rows(const double (&rows)[3][3]) {
    band_system a(3);
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j) {
            a.cell(i, j) = rows[i - 1][j - 1];
        }
    }
    return a;
}

TEST(BandSystem, SolvesAPositiveDefiniteSystem) {
    // [[4 2 1] [2 5 2] [1 2 6]] x = (11, 18, 23) has x = (1, 2, 3).
    auto a = three_rows({{0, 0, 4}, {0, 2, 5}, {1, 2, 6}});
    ASSERT_TRUE(a.factor());
    double b[3] = {11, 18, 23};
    a.solve(b);
    EXPECT_NEAR(b[0], 1.0, 1e-14);
    EXPECT_NEAR(b[1], 2.0, 1e-14);
    EXPECT_NEAR(b[2], 3.0, 1e-14);
}

TEST(BandSystem, RejectsLostPivots) {
    // Indefinite: the second pivot is 1 - 4 < 0.
    auto indefinite = three_rows({{0, 0, 1}, {0, 2, 1}, {0, 0, 1}});
    EXPECT_FALSE(indefinite.factor());
    // Singular: the second pivot is exactly 0.
    auto singular = three_rows({{0, 0, 1}, {0, 1, 1}, {0, 0, 1}});
    EXPECT_FALSE(singular.factor());
    // Positive but negligible against its diagonal element.
    auto negligible = three_rows({{0, 0, 1}, {0, 1, 1 + 1e-15}, {0, 0, 1}});
    EXPECT_FALSE(negligible.factor());
}

TEST(BandSystem, NaNPivotIsNotRejected) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto a = three_rows({{0, 0, 1}, {0, nan, 1}, {0, 0, 1}});
    EXPECT_TRUE(a.factor());
}

}  // namespace
