// The axes calver_plot chooses: ends on labelled ticks that print exactly in
// three decimals, every finite value inside, 0 inside where asked, whole years
// on the year axis with room beside the first and last model.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "plot/scales.hpp"

namespace calver::testing {
namespace {

// The tolerance is in ticks, not in axis units, and absorbs steps without an exact binary form:
// 0.3 / 0.1 comes out just under 3 and still counts as on the grid.
bool on_grid(double v, double step) {
    const double ticks = v / step;
    return std::fabs(ticks - std::round(ticks)) < 1e-6;
}

// 0.25 becomes 250 and passes; 0.0005 becomes 0.5, half a unit from a whole number, and fails.
bool exact_in_thousandths(double v) {
    return std::fabs(v * 1000.0 - std::round(v * 1000.0)) < 1e-6;
}

TEST(ValueScale, EndsOnTicksAroundEveryValue) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct scale_case {
        std::vector<double> values;
        bool with_zero;
    };
    // The rows with 0 as their smallest or largest value need an end beyond the data, since 0 must
    // then lie strictly inside.
    const scale_case cases[] = {
        {{0.282, 0.385, 0.482, 0.679}, false},
        {{0.282, 0.385, 0.482, 0.679}, true},
        {{-100.0, 0.35, 0.45}, true},
        {{0.5, 0.5, 0.5}, false},
        {{0.001, 0.002}, false},
        {{-0.144, 0.626, inf, -inf, nan}, true},
        {{1234.567, 2000.0}, false},
        {{-0.25}, true},
        {{0.0, 0.35, 0.5}, true},
        {{-0.4, -0.1, 0.0}, true},
    };
    for (const scale_case& c : cases) {
        const plot::axis_scale s = plot::value_scale(c.values, c.with_zero);
        EXPECT_LT(s.low, s.high);
        EXPECT_GE(s.step, 0.001);
        EXPECT_TRUE(on_grid(s.low, s.step) && on_grid(s.high, s.step)) << s.low << " " << s.high;
        EXPECT_TRUE(exact_in_thousandths(s.low) && exact_in_thousandths(s.high));
        // Counts intervals, one fewer than the tick marks: 0 to 1 by 0.25 gives 4.
        const double ticks = (s.high - s.low) / s.step;
        EXPECT_TRUE(ticks >= 2.0 && ticks <= 12.0) << ticks;
        EXPECT_GE(s.decimals, 0);
        // The step must be a whole number of units of the last printed decimal. A step of 0.25 is
        // 25 units at two decimals, but 2.5 at one, which fails.
        EXPECT_TRUE(on_grid(s.step, std::pow(10.0, -s.decimals))) << "labels tell ticks apart";
        for (double v : c.values) {
            // A NaN compares false with everything and an infinity lies outside any finite axis,
            // so neither could pass the check below.
            if (!std::isfinite(v)) continue;
            EXPECT_TRUE(s.low <= v && v <= s.high) << v;
        }
        if (c.with_zero) {
            // Strictly inside: the zero line is drawn in the frame, not on it.
            EXPECT_TRUE(s.low < 0.0 && 0.0 < s.high) << s.low << " " << s.high;
        }
    }
    // Without a finite value there is no extent to frame, and the expected axis is 0 to 1.
    const plot::axis_scale none = plot::value_scale({nan, inf}, false);
    EXPECT_EQ(none.low, 0.0);
    EXPECT_EQ(none.high, 1.0);
}

TEST(YearScale, WholeYearsWithRoomAndNoMoreLabelsThanFit) {
    struct year_case {
        std::vector<int> years;
        double most_intervals;
    };
    const year_case cases[] = {
        {{1650, 1675, 1700, 1925}, 6.0},
        {{1650, 1675, 1700, 1925}, 2.5},
        {{1900}, 6.0},
        {{-25, 0, 25}, 4.0},
        {{1001, 1002, 1003}, 6.0},
    };
    for (const year_case& c : cases) {
        const plot::axis_scale s = plot::year_scale(c.years, c.most_intervals);
        EXPECT_EQ(s.decimals, 0);
        EXPECT_EQ(s.low, std::round(s.low));
        EXPECT_EQ(s.high, std::round(s.high));
        EXPECT_EQ(s.step, std::round(s.step));
        // Both bounds are strict, so the single year 1900 must still get an axis with width on
        // either side.
        EXPECT_LT(s.low, *std::min_element(c.years.begin(), c.years.end()));
        EXPECT_GT(s.high, *std::max_element(c.years.begin(), c.years.end()));
        // The ends need not be ticks here, so only multiples of the step inside them count. From
        // 1640 to 1935 by 50, 38 - 33 gives 5 intervals between the six labels 1650 to 1900.
        const double labels = std::floor(s.high / s.step) - std::ceil(s.low / s.step);
        EXPECT_LE(labels, std::max(1.0, c.most_intervals)) << s.step;
    }
}

}  // namespace
}  // namespace calver::testing
