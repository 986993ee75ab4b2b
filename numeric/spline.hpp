#pragma once
// Cubic smoothing spline of an equally spaced series.

namespace calver {

// What became of a call of spline, and what it left in the curve:
//   ok                     curve[0..n-1] holds the smoothed series.
//   too_short              n < 4: curve[0] = kSplineTooShort, nothing else is
//                          written.
//   too_long               n > mxy, tested only once n >= 4: nothing is
//                          written to the curve.
//   not_positive_definite  a pivot of the band system was lost: curve[0] =
//                          kSplineNotPositiveDefinite, nothing else is written.
// spline itself never writes to the console and never ends the program, which
// would lose its caller's unsaved work: the caller decides what to tell the
// user and whether to go on. The program's console wrapper, which shows the
// classic messages and stops the run on a series too long, is
// spline_with_messages in app/spline_messages.hpp.
enum class spline_status { ok, too_short, too_long, not_positive_definite };

// Smooths y(1..n) with the cubic smoothing spline whose stiffness is given as a
// period: for a long series a sinusoid with a wavelength of `period` steps
// keeps half its amplitude, shorter ones are damped more, longer ones less.
// Arithmetic is in double precision; `curve` (a different array from `y`)
// receives the smoothed series rounded to single precision. `mxy` is the
// longest series the caller accepts. `curve` needs room for one value even
// when n is below 1.
[[nodiscard]] spline_status spline(int n, const float* y, float* curve, int period, int mxy);

// The markers that spline leaves in curve[0].
inline constexpr float kSplineTooShort = -9998.0f;
inline constexpr float kSplineNotPositiveDefinite = -9999.0f;

}  // namespace calver
