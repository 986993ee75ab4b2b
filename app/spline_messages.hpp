#pragma once
// The smoothing spline as a console program shows it: the library routine
// (numeric/spline.hpp) reports its outcome to its caller and never writes or
// stops; this wrapper adds the classic console messages and, for a series
// longer than `mxy`, the stop of the run.

#include "numeric/spline.hpp"
#include "textio/run_context.hpp"

namespace calver::app {

// Calls calver::spline. A lost pivot also shows ">> SBR SPLINE: MATRIX NOT
// POSITIVE DEFINITE" on the run's console. A series longer than `mxy` shows
// the two "***" lines between empty lines, stops the run (every file closed,
// textio::stop_run) and throws textio::run_stopped, so that the caller's
// program ends with status 0; nothing is written to the curve then.
spline_status spline_with_messages(textio::run_context& run, int n, const float* y, float* curve,
                                   int period, int mxy);

}  // namespace calver::app
