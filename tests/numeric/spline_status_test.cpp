// The outcomes spline reports to its caller and the traces each leaves in the
// curve. The routine itself shows nothing and never ends the program; the
// classic console messages belong to the program's wrapper and its tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "numeric/spline.hpp"

namespace {

using calver::spline_status;

constexpr float kUntouched = 4321.0f;  // no smoothed value of the test series
constexpr int kGuard = 2;              // sentinel cells past the end of the curve

// A series with no straight stretch, so that a smoothed value never equals
// the sentinel by chance.
std::vector<float> sawtooth(int n) {
    std::vector<float> y(static_cast<std::size_t>(std::max(n, 0)));
    for (std::size_t i = 0; i < y.size(); ++i) {
        y[i] = static_cast<float>(i % 17);
    }
    return y;
}

struct outcome {
    spline_status status;
    std::vector<float> curve;  // n values (at least one), then kGuard sentinels
};

outcome run_spline(int n, int period, int mxy) {
    const auto y = sawtooth(n);
    outcome out{spline_status::ok,
                std::vector<float>(static_cast<std::size_t>(std::max(n, 1) + kGuard), kUntouched)};
    out.status = calver::spline(n, y.data(), out.curve.data(), period, mxy);
    return out;
}

struct row {
    const char* what;
    int n;
    int period;
    int mxy;
    spline_status status;
};

// With period 1 the band system is the second-difference matrix alone, which is
// singular to double precision on long series: from 270023 values on, a pivot
// of its decomposition is lost. The threshold 1 / (16 m) shrinks as the series
// grows; one row fewer and a larger threshold keep every pivot.
constexpr int kFirstLostPivot = 270023;

const row kRows[] = {
    {"as long as the caller accepts", 10, 5, 10, spline_status::ok},
    {"shortest series at its limit", 4, 5, 4, spline_status::ok},
    {"one value over the limit", 11, 5, 10, spline_status::too_long},
    {"shortest series over the limit", 4, 5, 3, spline_status::too_long},
    {"limit of zero", 6, 5, 0, spline_status::too_long},
    {"negative limit", 6, 5, -1, spline_status::too_long},
    {"too short and over the limit", 3, 5, 2, spline_status::too_short},
    {"no values and a negative limit", 0, 5, -1, spline_status::too_short},
    {"pivot lost", kFirstLostPivot, 1, kFirstLostPivot, spline_status::not_positive_definite},
    {"one value fewer decomposes", kFirstLostPivot - 1, 1, kFirstLostPivot - 1, spline_status::ok},
};

TEST(SplineStatus, EachOutcomeLeavesOnlyItsMarksInTheCurve) {
    for (const auto& r : kRows) {
        SCOPED_TRACE(r.what);
        const auto got = run_spline(r.n, r.period, r.mxy);
        ASSERT_EQ(got.status, r.status) << "n = " << r.n << ", mxy " << r.mxy;
        const std::size_t values = static_cast<std::size_t>(std::max(r.n, 1));
        std::size_t first_untouched = 0;  // cells before it are written, the rest left alone
        switch (r.status) {
            case spline_status::ok:
                EXPECT_NE(got.curve[0], calver::kSplineTooShort);
                EXPECT_NE(got.curve[0], calver::kSplineNotPositiveDefinite);
                first_untouched = values;
                break;
            case spline_status::too_short:
                EXPECT_EQ(got.curve[0], calver::kSplineTooShort);
                first_untouched = 1;
                break;
            case spline_status::not_positive_definite:
                EXPECT_EQ(got.curve[0], calver::kSplineNotPositiveDefinite);
                first_untouched = 1;
                break;
            case spline_status::too_long:
                break;
        }
        for (std::size_t i = 0; i < got.curve.size(); ++i) {
            if (i < first_untouched) {
                ASSERT_NE(got.curve[i], kUntouched) << "position " << i + 1 << " not written";
            } else {
                ASSERT_EQ(got.curve[i], kUntouched) << "position " << i + 1 << " written";
            }
        }
    }
}

// The caller's limit only decides whether the series is smoothed: a series
// at the limit comes out bit for bit as under a generous one.
TEST(SplineStatus, TheLimitDoesNotChangeTheCurve) {
    for (const auto& r : kRows) {
        if (r.status != spline_status::ok) continue;
        SCOPED_TRACE(r.what);
        const auto at_limit = run_spline(r.n, r.period, r.mxy);
        const auto generous = run_spline(r.n, r.period, 1 << 30);
        ASSERT_EQ(generous.status, spline_status::ok);
        EXPECT_EQ(std::memcmp(at_limit.curve.data(), generous.curve.data(),
                              at_limit.curve.size() * sizeof(float)),
                  0);
    }
}

}  // namespace
