/*
 * Checks calver::mfs, which sorts a sample in place and hands back its median, hinges, hinge
 * spread and extremes through reference arguments. The tests look at both the numbers and the
 * reordered sample. Most go through summarise; the empty-sample test calls mfs directly because
 * its count differs from the size of the vector.
 */
#include "numeric/summary.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

namespace {

struct five_numbers {
    float median, uhinge, lhinge, hspread, xmin, xmax;
};

// The sample is taken by reference, not by value, so that the caller can see the order mfs leaves
// it in.
five_numbers summarise(std::vector<float>& x) {
    five_numbers s{};
    calver::mfs(x.data(), static_cast<int>(x.size()), s.median, s.uhinge, s.lhinge, s.hspread,
                s.xmin, s.xmax);
    return s;
}

// A hinge is the median of one half of the sorted sample, and for odd n the middle value counts in
// both halves. For n = 5 the halves are 1 2 3 and 3 4 5, with hinges 2 and 4.
TEST(Mfs, SummaryOfOneToNInAnyOrder) {
    // n, median, upper hinge, lower hinge, hinge spread (smallest 1, largest n)
    const float table[][5] = {
        {1, 1, 1, 1, 0},       {2, 1.5, 2, 1, 1},     {3, 2, 2.5, 1.5, 1},
        {4, 2.5, 3.5, 1.5, 2}, {5, 3, 4, 2, 2},       {6, 3.5, 5, 2, 3},
        {7, 4, 5.5, 2.5, 3},   {8, 4.5, 6.5, 2.5, 4}, {9, 5, 7, 3, 4},
    };
    std::mt19937 rng(5);
    for (const auto& row : table) {
        const int n = static_cast<int>(row[0]);
        std::vector<float> x(n);
        std::iota(x.begin(), x.end(), 1.0f);
        std::shuffle(x.begin(), x.end(), rng);
        const auto s = summarise(x);
        EXPECT_EQ(s.median, row[1]) << "n = " << n;
        EXPECT_EQ(s.uhinge, row[2]) << "n = " << n;
        EXPECT_EQ(s.lhinge, row[3]) << "n = " << n;
        EXPECT_EQ(s.hspread, row[4]) << "n = " << n;
        EXPECT_EQ(s.xmin, 1.0f) << "n = " << n;
        EXPECT_EQ(s.xmax, static_cast<float>(n)) << "n = " << n;
        EXPECT_TRUE(std::is_sorted(x.begin(), x.end())) << "n = " << n;
    }
}

TEST(Mfs, DescendingSampleComesBackAscending) {
    std::vector<float> x = {50, 40, 30, 20, 10, 0, -10, -20, -30, -40, -50};
    const auto s = summarise(x);
    EXPECT_TRUE(std::is_sorted(x.begin(), x.end()));
    EXPECT_EQ(s.median, 0.0f);
    EXPECT_EQ(s.lhinge, -25.0f);  // hinge depth 3.5 in each half of 6
    EXPECT_EQ(s.uhinge, 25.0f);
    EXPECT_EQ(s.hspread, 50.0f);
}

TEST(Mfs, EqualValuesHaveNoSpread) {
    std::vector<float> x(10, 3.25f);
    const auto s = summarise(x);
    for (float v : {s.median, s.uhinge, s.lhinge, s.xmin, s.xmax}) {
        EXPECT_EQ(v, 3.25f);
    }
    EXPECT_EQ(s.hspread, 0.0f);
}

// The sample is out of order so that a stray sort would show, and the results start at zero so
// that a NaN proves they were set.
TEST(Mfs, EmptySampleGivesNaNAndTouchesNothing) {
    std::vector<float> x = {7, 3};
    for (int n : {0, -1}) {
        five_numbers s{};
        calver::mfs(x.data(), n, s.median, s.uhinge, s.lhinge, s.hspread, s.xmin, s.xmax);
        for (float v : {s.median, s.uhinge, s.lhinge, s.hspread, s.xmin, s.xmax}) {
            EXPECT_TRUE(std::isnan(v)) << "n = " << n;
        }
    }
    EXPECT_EQ(x, (std::vector<float>{7, 3}));
}

}  // namespace
