#pragma once
// Cubic smoothing spline of an equally spaced series.

namespace calver {

// Smooths y(1..n) with the cubic smoothing spline whose stiffness is given as a
// period: for a long series a sinusoid with a wavelength of `period` steps
// keeps half its amplitude, shorter ones are damped more, longer ones less.
// Arithmetic is in double precision; `curve` (a different array from `y`)
// receives the smoothed series rounded to single precision.
//   n < 4:     curve[0] = -9998, nothing else is written.
//   n > mxy:   a message on the console, then the run ends (status 0).
//   a pivot of the band system is lost: curve[0] = -9999 and a console message.
// `curve` needs room for one value even when n is below 1.
void spline(int n, const float* y, float* curve, int period, int mxy);

// The markers that spline leaves in curve[0].
inline constexpr float kSplineTooShort = -9998.0f;
inline constexpr float kSplineNotPositiveDefinite = -9999.0f;

}  // namespace calver
