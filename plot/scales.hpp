#pragma once
// The ranges of a panel's axes and the spacing of their labelled ticks. Both
// ends of a value axis sit on a tick of 1, 2 or 5 times a power of ten (at
// least 0.001, the resolution of the files), so that a printed range is exact
// in three decimals; the year axis keeps whole years.

#include <vector>

namespace calver::plot {

struct axis_scale {
    double low = 0.0;
    double high = 1.0;
    double step = 0.1;  // between labelled ticks
    int decimals = 1;   // enough to tell the labels apart
};

// The value axis over the finite values of `values`, with a little room above
// and below them, taking in 0 when `with_zero` (strictly inside: the zero
// line never lies on the frame). Without a finite value the
// axis runs from 0 to 1.
axis_scale value_scale(const std::vector<double>& values, bool with_zero);

// The year axis over the years of the models, a whole number of years wider
// than them on either side so that no marker sits on the frame; its labelled
// ticks are whole years, at most `most_intervals` (and 6) of them apart.
axis_scale year_scale(const std::vector<int>& years, double most_intervals);

}  // namespace calver::plot
