#include "numeric/sorting.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

namespace {

TEST(Sort, SmallCases) {
    struct row {
        std::vector<float> in, out;
    };
    const row rows[] = {
        {{3, 1, 2}, {1, 2, 3}},
        {{2, 1}, {1, 2}},
        {{1, 2}, {1, 2}},
        {{5}, {5}},
        {{4, 4, 1, 4}, {1, 4, 4, 4}},
    };
    for (const auto& r : rows) {
        auto v = r.in;
        calver::sort(static_cast<int>(v.size()), v.data());
        EXPECT_EQ(v, r.out);
    }
}

TEST(Sort, PermutationOf2400ComesOutAscending) {
    std::vector<float> v(2400);
    std::iota(v.begin(), v.end(), 1.0f);
    std::mt19937 rng(7);
    std::shuffle(v.begin(), v.end(), rng);
    calver::sort(2400, v.data());
    for (int i = 0; i < 2400; ++i) ASSERT_EQ(v[i], static_cast<float>(i + 1));
}

TEST(Sort, CountBelowTwoLeavesArrayAlone) {
    float v[2] = {9, 1};
    calver::sort(1, v);
    calver::sort(0, v);
    calver::sort(-3, v);
    EXPECT_EQ(v[0], 9);
    EXPECT_EQ(v[1], 1);
}

}  // namespace
