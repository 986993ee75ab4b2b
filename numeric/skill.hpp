#pragma once
// Skill of estimates against observations: reduction of error, coefficient of
// efficiency, and their leave-one-out cross-validation.

namespace calver {

// Reduction of error re = 1 - sum (obs - est)^2 / sum (obs - refmean)^2, formed
// in single precision as the sum of its three terms re_means + re_sq +
// re_cross, and the coefficient of efficiency ce, which measures the same
// errors against the spread of the observations about their own mean. The sums
// are taken in double precision.
void rece(const float* obs, const float* est, int n, float refmean, float& re, float& re_sq,
          float& re_means, float& re_cross, float& ce);

// Mean and standard deviation of the n values of `x`, the latter with divisor
// n - 1 - nlost. A count below 1 gives a mean of 0 / n (NaN for 0).
void mnsd(const float* x, int n, float& mean, float& sd, int nlost);

// Leave-one-out cross-validation of the straight-line regression of `y` on
// `x`: each y(i) is predicted from the line fitted to the other n - 1 pairs,
// and `re` is the reduction of error of these predictions against the mean of
// all n observations. `se` is the standard deviation of x - y with divisor
// n - 1 - nlost. Work storage is sized from n.
void crosval(const float* x, const float* y, int n, float& re, float& se, int nlost);

}  // namespace calver
