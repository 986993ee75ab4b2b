#include "plot/scales.hpp"

#include <algorithm>
#include <cmath>

namespace calver::plot {
namespace {

// How many labelled intervals an axis aims at: values, and years when the
// panel is wide enough.
constexpr double kValueIntervals = 5.0;
constexpr double kYearIntervals = 6.0;

// The smallest of 1, 2 and 5 times a power of ten (from 10^lowest_power; with
// `quarters` also 2.5 times one from 10) that is at least `raw`, with its
// power.
double nice_step(double raw, int lowest_power, bool quarters, int& power) {
    power = std::max(lowest_power, static_cast<int>(std::floor(std::log10(raw))));
    for (;;) {
        const double unit = std::pow(10.0, power);
        for (double m : {1.0, 2.0, 2.5, 5.0}) {
            if (m == 2.5 && (!quarters || power < 1)) continue;
            if (m * unit >= raw * (1.0 - 1e-9)) return m * unit;
        }
        ++power;
    }
}

// `v` on the grid of thousandths, so that sums of steps print exactly.
double thousandths(double v) {
    return std::round(v * 1000.0) / 1000.0;
}

}  // namespace

axis_scale value_scale(const std::vector<double>& values, bool with_zero) {
    double lo = INFINITY, hi = -INFINITY;
    for (double v : values) {
        if (!std::isfinite(v)) continue;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    if (lo > hi) return {0.0, 1.0, 0.2, 1};
    if (with_zero) {
        lo = std::min(lo, 0.0);
        hi = std::max(hi, 0.0);
    }
    // Room of a fortieth of the span on either side keeps markers off the
    // frame; a flat series gets a span of 0.1 around it.
    double span = hi - lo;
    if (span < 0.01) {
        const double middle = (lo + hi) / 2.0;
        lo = middle - 0.05;
        hi = middle + 0.05;
        span = 0.1;
    }
    // Room on either side, also beyond a 0 at the end of the range: the zero
    // line then stands inside the frame, never on it.
    const double room = span / 40.0;
    const double from = lo - room;
    const double to = hi + room;

    int power = 0;
    axis_scale scale;
    scale.step = nice_step((to - from) / kValueIntervals, -3, false, power);
    scale.low = thousandths(std::floor(from / scale.step + 1e-9) * scale.step);
    scale.high = thousandths(std::ceil(to / scale.step - 1e-9) * scale.step);
    scale.decimals = std::max(0, -power);
    return scale;
}

axis_scale year_scale(const std::vector<int>& years, double most_intervals) {
    axis_scale scale;
    if (years.empty()) {
        scale = {0.0, 1.0, 1.0, 0};
        return scale;
    }
    const auto [first, last] = std::minmax_element(years.begin(), years.end());
    const double span = std::max(1.0, static_cast<double>(*last) - static_cast<double>(*first));
    int power = 0;
    const double intervals = std::clamp(most_intervals, 1.0, kYearIntervals);
    scale.step = nice_step(span / intervals, 0, true, power);
    const double room = std::max(1.0, std::ceil(span / 30.0));
    scale.low = static_cast<double>(*first) - room;
    scale.high = static_cast<double>(*last) + room;
    scale.decimals = 0;
    return scale;
}

}  // namespace calver::plot
