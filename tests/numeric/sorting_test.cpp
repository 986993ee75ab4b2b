/*
 * Tests three sorts, where sort and qcksrt give ascending order and sort2 gives descending keys
 * with a companion array carried along, and the helpers that choose quicksort's pivots. Results
 * are compared with known orders or the standard library. Where ties leave the order open, unique
 * companions or the signs of zeros reveal which element went where. The pivot tests call
 * next_pivot_draw and pivot_position directly, because a bad draw or an index outside the segment
 * would be hard to recognise from sorted output. Positions passed to and returned by
 * pivot_position count from 1.
 */
#include "numeric/sorting.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <random>
#include <utility>
#include <vector>

#include "numeric/detail/quicksort_pivot.hpp"

namespace {

TEST(Sort, SmallCases) {
    struct row {
        std::vector<float> in, out;
    };
    const row rows[] = {
        {{3, 1, 2}, {1, 2, 3}},       {{2, 1}, {1, 2}}, {{1, 2}, {1, 2}}, {{5}, {5}},
        {{4, 4, 1, 4}, {1, 4, 4, 4}},
    };
    for (const auto& r : rows) {
        auto v = r.in;
        calver::sort(static_cast<int>(v.size()), v.data());
        EXPECT_EQ(v, r.out);
    }
}

// The values are 1 to 2400 without repeats, so after sorting index i must hold i + 1. That single
// check catches misplaced, lost and duplicated values alike, whatever order the shuffle produced.
TEST(Sort, PermutationOf2400ComesOutAscending) {
    std::vector<float> v(2400);
    std::iota(v.begin(), v.end(), 1.0f);
    std::mt19937 rng(7);
    std::shuffle(v.begin(), v.end(), rng);
    calver::sort(2400, v.data());
    for (int i = 0; i < 2400; ++i)
        ASSERT_EQ(v[i], static_cast<float>(i + 1));
}

// The two values are out of order on purpose, so any sorting despite the count would show.
TEST(Sort, CountBelowTwoLeavesArrayAlone) {
    float v[2] = {9, 1};
    calver::sort(1, v);
    calver::sort(0, v);
    calver::sort(-3, v);
    EXPECT_EQ(v[0], 9);
    EXPECT_EQ(v[1], 1);
}

// The rows with equal keys fix the exact final place of each companion. {1, 1, 1} with companions
// {1, 2, 3} ends as {2, 3, 1}, so ties do not keep their input order, and a change in how the sort
// treats equal keys fails here even though the keys still look right.
TEST(Sort2, SmallCasesKeepCompanionsBesideTheirKeys) {
    struct row {
        std::vector<float> keys, companions, sorted_keys, sorted_companions;
    };
    const row rows[] = {
        {{3, 1, 2}, {30, 10, 20}, {3, 2, 1}, {30, 20, 10}},
        {{1, 2}, {10, 20}, {2, 1}, {20, 10}},
        {{2, 1}, {20, 10}, {2, 1}, {20, 10}},
        {{5, 9, 1, 7, 3}, {-5, -9, -1, -7, -3}, {9, 7, 5, 3, 1}, {-9, -7, -5, -3, -1}},
        // Equal keys: the first selection takes the key of position 3 out, the
        // second that of position 2, which settles where each companion ends.
        {{1, 1, 1}, {1, 2, 3}, {1, 1, 1}, {2, 3, 1}},
        // Two equal children below a larger key: the sift takes the left one.
        {{2, 1, 1}, {10, 20, 30}, {2, 1, 1}, {10, 30, 20}},
    };
    for (const auto& r : rows) {
        auto keys = r.keys;
        auto companions = r.companions;
        calver::sort2(static_cast<int>(keys.size()), keys.data(), companions.data());
        EXPECT_EQ(keys, r.sorted_keys);
        EXPECT_EQ(companions, r.sorted_companions);
    }
}

TEST(Sort2, TiedKeysKeepTheirOwnCompanions) {
    // Keys with many repeats, each pair tagged by a unique companion: the pairs
    // must survive as pairs whatever order the ties end in.
    std::mt19937 rng(11);
    // Both bounds are included, so 500 keys share only 21 values and repeats are certain.
    std::uniform_int_distribution<int> key(0, 20);
    const int n = 500;
    std::vector<float> keys(n), companions(n);
    std::vector<std::pair<float, float>> pairs;
    for (int i = 0; i < n; ++i) {
        keys[i] = static_cast<float>(key(rng));
        companions[i] = static_cast<float>(i);
        pairs.emplace_back(keys[i], companions[i]);
    }
    calver::sort2(n, keys.data(), companions.data());
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end(), std::greater<float>()));
    std::vector<std::pair<float, float>> after;
    for (int i = 0; i < n; ++i) {
        after.emplace_back(keys[i], companions[i]);
    }
    // Sorting both lists of pairs removes the unspecified order of ties; they are equal only if no
    // companion has left its key.
    std::sort(pairs.begin(), pairs.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, pairs);
}

TEST(Sort2, CountBelowTwoLeavesBothArraysAlone) {
    // Ascending keys are the wrong order for sort2, so a call that ignored the count would swap
    // them.
    float keys[2] = {1, 9};
    float companions[2] = {10, 90};
    for (int n : {1, 0, -2}) {
        calver::sort2(n, keys, companions);
    }
    EXPECT_EQ(keys[0], 1);
    EXPECT_EQ(keys[1], 9);
    EXPECT_EQ(companions[0], 10);
    EXPECT_EQ(companions[1], 90);
}

// Inputs that take quicksort through its insertion, partition and stack paths,
// compared with the standard library's ascending order.
std::vector<std::vector<float>> quicksort_inputs() {
    std::vector<std::vector<float>> inputs = {
        {}, {4}, {2, 1}, {3, 1, 2}, {7, 6, 5, 4, 3, 2, 1}, {1, 3, 2, 3, 1, 2, 3, 1},
    };
    for (int n : {8, 100, 2400, 100000}) {
        std::vector<float> ascending(n);
        std::iota(ascending.begin(), ascending.end(), 1.0f);
        // Built while ascending still holds its values; the loop at the end of this pass moves
        // them out.
        std::vector<float> descending(ascending.rbegin(), ascending.rend());
        std::vector<float> equal(n, 2.5f);
        std::vector<float> organ_pipe(n);
        for (int i = 0; i < n; ++i) {
            // Rises to the middle and falls again: for n = 8 the values are 0 1 2 3 3 2 1 0.
            organ_pipe[i] = static_cast<float>(std::min(i, n - 1 - i));
        }
        // Seeding with n gives each size its own sequence, the same in every run.
        std::mt19937 rng(n);
        std::vector<float> random(n);
        for (auto& v : random) {
            v = std::uniform_real_distribution<float>(-1e3f, 1e3f)(rng);
        }
        std::vector<float> few_values(n);
        for (auto& v : few_values) {
            v = static_cast<float>(rng() % 5);
        }
        // Going through pointers lets each vector be moved into inputs; listing the vectors
        // themselves would copy them, up to 100000 values each.
        for (auto* v : {&ascending, &descending, &equal, &organ_pipe, &random, &few_values}) {
            inputs.push_back(std::move(*v));
        }
    }
    return inputs;
}

TEST(Qcksrt, SortsAscendingLikeTheStandardLibrary) {
    for (const auto& input : quicksort_inputs()) {
        auto v = input;
        auto expected = input;
        std::sort(expected.begin(), expected.end());
        calver::qcksrt(static_cast<int>(v.size()), v.data());
        // ASSERT stops at the first input that fails.
        ASSERT_EQ(v, expected) << "n = " << input.size();
    }
}

TEST(Qcksrt, CountOfZeroOrOneTouchesNothing) {
    float v[2] = {9, 1};
    calver::qcksrt(0, v);
    calver::qcksrt(1, v);
    EXPECT_EQ(v[0], 9);
    EXPECT_EQ(v[1], 1);
}

TEST(Qcksrt, SignedZerosEndWhereTheFirstPartitionPutsThem) {
    // +0 and -0 compare equal, so their signs after the sort record every move.
    // Eight values: one partition around -0 from position 2, then insertion of
    // positions 6..8 and of 1..4.
    const float input[8] = {0.0f, -0.0f, 1.0f, -0.0f, 0.0f, -1.0f, 0.0f, -0.0f};
    const float sorted[8] = {-1.0f, -0.0f, 0.0f, 0.0f, -0.0f, -0.0f, 0.0f, 1.0f};
    float v[8];
    std::copy(std::begin(input), std::end(input), v);
    calver::qcksrt(8, v);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(v[i], sorted[i]) << "position " << i + 1;
        // The value comparison above accepts +0 for -0, so the sign bit has to be compared
        // separately.
        EXPECT_EQ(std::signbit(v[i]), std::signbit(sorted[i])) << "position " << i + 1;
    }
}

TEST(Qcksrt, SameInputTakesTheSameSteps) {
    // +0 and -0 compare equal, so where each ends shows the path the sort took:
    // a generator that carried over between calls would move them differently.
    std::mt19937 rng(3);
    std::vector<float> input(5000);
    for (auto& v : input) {
        // About a third of the values are zeros of random sign, which gives many equal elements
        // whose paths can be told apart.
        v = (rng() % 3 == 0) ? ((rng() % 2) ? 0.0f : -0.0f) : float(rng() % 50);
    }
    auto first = input;
    auto second = input;
    calver::qcksrt(5000, first.data());
    calver::qcksrt(5000, second.data());
    for (int i = 0; i < 5000; ++i) {
        ASSERT_EQ(std::signbit(first[i]), std::signbit(second[i])) << "position " << i + 1;
        ASSERT_EQ(first[i], second[i]);
    }
}

// The four steps agree with g -> (211 * g + 1663) mod 7875: from 1663 this gives 352556, whose
// remainder is 6056. The loop then shows a full cycle: 7875 draws from 0 reach each value from 0
// to 7874 once and end at 0 again, so no starting draw can fall into a shorter cycle.
TEST(QuicksortPivot, GeneratorStartsAsDocumentedAndVisitsEveryDraw) {
    EXPECT_EQ(calver::detail::next_pivot_draw(0), 1663);
    EXPECT_EQ(calver::detail::next_pivot_draw(1663), 6056);
    EXPECT_EQ(calver::detail::next_pivot_draw(6056), 3729);
    EXPECT_EQ(calver::detail::next_pivot_draw(3729), 982);
    std::vector<bool> seen(7875, false);
    int g = 0;
    for (int k = 0; k < 7875; ++k) {
        g = calver::detail::next_pivot_draw(g);
        // The range is asserted before g is used as an index into seen.
        ASSERT_GE(g, 0);
        ASSERT_LT(g, 7875);
        seen[g] = true;
    }
    EXPECT_EQ(g, 0);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 7875);
}

// The first draw is 1663, and 1 + 100 * 1663 / 7875 = 22.1 is cut to position 22. Position 22 is
// index 21, which holds 100 - 21 = 79.
TEST(QuicksortPivot, FirstPivotOfAHundredDescendingValuesIs79) {
    std::vector<float> values(100);
    for (int i = 0; i < 100; ++i) {
        values[i] = static_cast<float>(100 - i);
    }
    const int q = calver::detail::pivot_position(1, 100, calver::detail::next_pivot_draw(0));
    EXPECT_EQ(q, 22);
    EXPECT_EQ(values[q - 1], 79.0f);
}

TEST(QuicksortPivot, StaysInsideItsSegmentFarIntoALargeArray) {
    // Single-precision rounding of 40001 + 7.999 gives 40009, one past the end.
    EXPECT_EQ(calver::detail::pivot_position(40001, 40008, 7874), 40008);
    // These starts lie where a float has few or no bits left for a fraction: just above 2^15
    // neighbouring floats are 1/256 apart, and above 2^24 they are 2 apart, so (1 << 24) + 1 has
    // no float of its own. An offset added in single precision could land outside the segment.
    for (int first : {32769, 65537, 1 << 20, (1 << 24) - 3, (1 << 24) + 1, 1 << 28}) {
        for (int length = 8; length <= 40; ++length) {
            const int last = first + length - 1;
            // Stepping by 7 keeps the loop short and ends at 7868; the largest draw, 7874, is
            // covered by the single case above.
            for (int g = 0; g < 7875; g += 7) {
                const int q = calver::detail::pivot_position(first, last, g);
                ASSERT_GE(q, first);
                ASSERT_LE(q, last);
            }
        }
    }
}

}  // namespace
