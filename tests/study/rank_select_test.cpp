// The ranks a key histogram finds are those a full sort puts there, for the
// shapes of columns a study meets: thousandths in a narrow range, ties, one
// value everywhere, far outliers, zeros of both signs, tiny magnitudes.

#include "study/read/rank_select.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "app/percentiles.hpp"
#include "textio/thousandths.hpp"

namespace calver::study {
namespace {

// Fills columns of several shapes and sizes with random or patterned numbers, asks a rank_selector
// for certain ranks, and compares them with a full std::sort of the same column. Floats go through
// place, which rearranges a work copy; whole thousandths go through select, which reads by a
// callback and writes the answers to an array. Both tests take their ranks from rank_sets_for and
// keep one selector for all sizes and rounds, so anything left over from an earlier call would
// show. The last test checks the conversion from thousandths to float that links the two.
struct column_shape {
    const char* name;
    std::function<float(std::mt19937&, int)> value;  // the i-th value
};

std::vector<column_shape> shapes() {
    // Makes a generator with both bounds inclusive. The bounds are captured by value because the
    // generator runs long after this call has returned.
    auto thousandths = [](int low, int high) {
        return [low, high](std::mt19937& random, int) {
            return static_cast<float>(
                static_cast<double>(std::uniform_int_distribution<int>(low, high)(random)) /
                1000.0);
        };
    };
    return {
        {"skill_in_0_1", thousandths(0, 1000)},
        {"reduction_of_error_mostly_positive", thousandths(-300, 900)},
        {"few_distinct_values", thousandths(-2, 2)},
        {"one_value_everywhere", [](std::mt19937&, int) { return 0.25f; }},
        {"two_values", [](std::mt19937&, int i) { return i % 3 == 0 ? -1.0f : 2.0f; }},
        {"far_outliers",
         [](std::mt19937& random, int i) {
             // Position 0 is divisible by both 97 and 89 and takes the low outlier, so even a
             // column of one value has it. The first high outlier comes at position 89, so columns
             // of up to 64 values have none.
             if (i % 97 == 0) return -1.0e30f;
             if (i % 89 == 0) return std::numeric_limits<float>::max();
             return std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
         }},
        {"zeros_of_both_signs",
         [](std::mt19937& random, int) {
             // The two zeros differ in their bits but compare equal, and the values just above and
             // below show whether both stay between them.
             const int pick = std::uniform_int_distribution<int>(0, 3)(random);
             return pick == 0 ? -0.0f : pick == 1 ? 0.0f : pick == 2 ? 0.001f : -0.001f;
         }},
        {"tiny_magnitudes",
         [](std::mt19937& random, int) {
             // 1.0e-40 lies below the smallest normal float, about 1.18e-38, so these values are
             // subnormal.
             return std::uniform_real_distribution<float>(-1.0f, 1.0f)(random) * 1.0e-40f;
         }},
        {"infinities_and_values",
         [](std::mt19937& random, int i) {
             if (i % 50 == 0) return -std::numeric_limits<float>::infinity();
             if (i % 51 == 0) return std::numeric_limits<float>::infinity();
             return std::uniform_real_distribution<float>(-5.0f, 5.0f)(random);
         }},
        {"ascending", [](std::mt19937&, int i) { return static_cast<float>(i) * 0.5f; }},
        {"descending", [](std::mt19937&, int i) { return -static_cast<float>(i); }},
    };
}

// The four ranks the summary reads, and for small columns every rank.
std::vector<std::vector<int>> rank_sets_for(int n) {
    std::vector<std::vector<int>> rank_sets;
    const app::percentile_positions at = app::positions_for(n);
    // The positions count from 1 and ranks from 0. The second and third ranks lie equally far from
    // the two ends: a median position of 2 gives ranks 1 and 2 for n = 4, but rank 1 twice for n =
    // 3, so a set may name a rank more than once.
    rank_sets.push_back({at.p05 - 1, at.median - 1, n - at.median, at.p95 - 1});
    if (n <= 64) {
        std::vector<int> all(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            all[static_cast<std::size_t>(i)] = i;
        rank_sets.push_back(all);
    }
    return rank_sets;
}

class RankSelect : public ::testing::TestWithParam<column_shape> {};

TEST_P(RankSelect, EveryRankHoldsWhatTheSortPutsThere) {
    rank_selector selector;
    std::mt19937 random(20261216);
    for (int n : {1, 2, 3, 7, 64, 2399, 2400, 2500}) {
        for (int round = 0; round < 5; ++round) {
            std::vector<float> values(static_cast<std::size_t>(n));
            for (int i = 0; i < n; ++i)
                values[static_cast<std::size_t>(i)] = GetParam().value(random, i);
            // No shape yields a NaN, which would break the ordering std::sort relies on.
            std::vector<float> sorted = values;
            std::sort(sorted.begin(), sorted.end());

            for (const std::vector<int>& ranks : rank_sets_for(n)) {
                // place reorders its input, so each set of ranks starts from the untouched values;
                // otherwise the second set would meet a column already partly in order.
                std::vector<float> work = values;
                selector.place(work.data(), n, ranks.data(), static_cast<int>(ranks.size()));
                for (int rank : ranks) {
                    // Equal values may differ only in the sign of a zero (== holds).
                    EXPECT_EQ(work[static_cast<std::size_t>(rank)],
                              sorted[static_cast<std::size_t>(rank)])
                        << "n " << n << ", rank " << rank;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Columns, RankSelect, ::testing::ValuesIn(shapes()),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Columns of whole thousandths, read in place from rows of several models:
// the integer selection gives what a sort of the column puts at each rank.
struct integer_shape {
    const char* name;
    std::function<std::int32_t(std::mt19937&, int)> value;
};

std::vector<integer_shape> integer_shapes() {
    auto uniform = [](std::int32_t low, std::int32_t high) {
        return [low, high](std::mt19937& random, int) {
            return std::uniform_int_distribution<std::int32_t>(low, high)(random);
        };
    };
    // The second and third shapes can take 4096 and 4097 different values, one on each side of a
    // boundary.
    return {
        {"skill_in_0_1", uniform(0, 1000)},
        {"just_under_one_slice_per_value", uniform(-2047, 2048)},
        {"just_over_one_slice_per_value", uniform(-2048, 2048)},
        {"the_tables_whole_range", uniform(-999999, 9999999)},
        {"one_value_everywhere", [](std::mt19937&, int) { return 250; }},
        {"few_distinct_values", uniform(-2, 2)},
        {"far_outliers_both_ends",
         [](std::mt19937& random, int i) {
             if (i % 97 == 0) return std::int32_t{-999999};
             if (i % 89 == 0) return std::int32_t{9999999};
             return std::uniform_int_distribution<std::int32_t>(0, 1000)(random);
         }},
        {"clustered_in_a_wide_range",
         [](std::mt19937& random, int i) {
             // Two clusters of four values each, with nothing between -4997 and 5000000. In a
             // column of 2400 each holds 1200 values, so ranks 1199 and 1200 fall on opposite
             // sides of the gap.
             return (i % 2 == 0 ? 5000000 : -5000) +
                    std::uniform_int_distribution<std::int32_t>(0, 3)(random);
         }},
        {"ascending", [](std::mt19937&, int i) { return std::int32_t{i * 7 - 3000}; }},
        {"descending", [](std::mt19937&, int i) { return std::int32_t{-i}; }},
    };
}

class RankSelectIntegers : public ::testing::TestWithParam<integer_shape> {};

TEST_P(RankSelectIntegers, EveryRankHoldsWhatTheSortPutsThere) {
    constexpr int kModels = 3;  // the column read is model 1 of rows of three
    rank_selector selector;
    std::mt19937 random(20261218);
    for (int n : {1, 2, 3, 7, 64, 2399, 2400, 2500}) {
        for (int round = 0; round < 5; ++round) {
            // Models 0 and 2 keep the filler 77777, which lies outside most shapes' values, so a
            // read at the wrong index shows up.
            std::vector<std::int32_t> rows(static_cast<std::size_t>(n * kModels), 77777);
            std::vector<std::int32_t> column(static_cast<std::size_t>(n));
            for (int i = 0; i < n; ++i) {
                column[static_cast<std::size_t>(i)] = GetParam().value(random, i);
                rows[static_cast<std::size_t>(i * kModels + 1)] =
                    column[static_cast<std::size_t>(i)];
            }
            std::vector<std::int32_t> sorted = column;
            std::sort(sorted.begin(), sorted.end());

            for (const std::vector<int>& ranks : rank_sets_for(n)) {
                std::vector<std::int32_t> chosen(ranks.size());
                // The callback returns a copy of each value, so select cannot disturb `rows`, and
                // the next set of ranks needs no fresh column. The answers come in the order of
                // `ranks`: chosen[r] belongs to ranks[r], not to rank r.
                selector.select(
                    [&](int g) { return rows[static_cast<std::size_t>(g * kModels + 1)]; }, n,
                    ranks.data(), static_cast<int>(ranks.size()), chosen.data());
                for (std::size_t r = 0; r < ranks.size(); ++r) {
                    EXPECT_EQ(chosen[r], sorted[static_cast<std::size_t>(ranks[r])])
                        << "n " << n << ", rank " << ranks[r];
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Columns, RankSelectIntegers, ::testing::ValuesIn(integer_shapes()),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Selecting on thousandths and converting only the chosen ones gives the
// values a sort of the converted column holds: the conversion keeps the
// order of every pair of neighbours over the whole range the tables show.
TEST(ThousandthsOrder, TheConversionNeverReversesTwoNeighbours) {
    float previous = textio::thousandths_value(-999999);
    for (std::int32_t m = -999998; m <= 9999999; ++m) {
        const float value = textio::thousandths_value(m);
        // Equal neighbours pass, since a rank then holds the same float either way; only a
        // reversal would change it. Because each value is checked against the one before, the
        // order holds for any two values in the range.
        ASSERT_LE(previous, value) << "at " << m << " thousandths";
        previous = value;
    }
}

}  // namespace
}  // namespace calver::study
