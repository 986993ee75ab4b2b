/*
 * Runs the spline and turns its status into console output. A lost pivot is shown and the status
 * still returned; a series that is too long ends in an exception instead, so callers never receive
 * too_long.
 */
#include "app/spline_messages.hpp"

#include "textio/run_end.hpp"
#include "textio/statements.hpp"

namespace calver::app {
namespace {

const textio::layout kTooLong(
    "(/4x,'*** SERIES TOO LONG FOR SPLINE SUBROUTINE ***'/4x,"
    "' *** ENLARGE MXY PARAMETER IN SUBROUTINE ***'/)");
const textio::layout kNotPositiveDefinite("('>> SBR SPLINE: MATRIX NOT POSITIVE DEFINITE')");

}  // namespace

spline_status spline_with_messages(textio::run_context& run, int n, const float* y, float* curve,
                                   int period, int mxy) {
    const spline_status status = spline(n, y, curve, period, mxy);
    switch (status) {
        case spline_status::too_long:
            textio::write_layout(run, textio::console, kTooLong);
            textio::stop_run(run, " ");
            // stop_run comes back here, so the throw is what keeps the caller from using an
            // unwritten curve.
            throw textio::run_stopped{};
        case spline_status::not_positive_definite:
            textio::write_layout(run, textio::console, kNotPositiveDefinite);
            break;
        case spline_status::ok:
        // Returned without a message: the caller must check for it.
        case spline_status::too_short:
            break;
    }
    return status;
}

}  // namespace calver::app
