/*
 * Turns a stop signal into the failure that ends a run, with the signal's name in its text.
 */
#include "study/run/stop.hpp"

namespace calver::study {

std::string stopped_text(int signal_number, const std::string& what) {
    return std::string("stopped by ") + signal_name(signal_number) + " " + what +
           "; the same command goes on where it stopped";
}

study_failure stopped(const study_options& options, const std::string& what) {
    // Read once, so that the text and the status name the same signal.
    const int number = stop_signal(options);
    return stopped_by(number, stopped_text(number, what));
}

void stop_if_asked(const study_options& options) {
    if (stop_signal(options) != 0) throw stopped(options, "before writing anything");
}

}  // namespace calver::study
