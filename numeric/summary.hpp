#pragma once
// Tukey's five-number summary of a sample.

namespace calver {

// Sorts the n values of `x` into ascending order (with qcksrt) and reads off the
// median, the upper and lower hinges (medians of the upper and lower halves,
// each half holding the median when n is odd), the hinge spread uhinge - lhinge,
// and the smallest and largest value. With n of 0 or less every result is NaN
// and `x` is not touched. Note that the upper hinge comes before the lower one.
void mfs(float* x, int n, float& median, float& uhinge, float& lhinge, float& hspread, float& xmin,
         float& xmax);

}  // namespace calver
