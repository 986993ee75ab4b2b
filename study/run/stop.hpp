#pragma once
// A run stopped by SIGINT or SIGTERM: it finishes the records in hand, starts
// no new one, and ends with what it made and the signal's status.

#include <string>

#include "study/failure.hpp"
#include "study/run/study_run.hpp"

namespace calver::study {

// The signal that asked the run to stop, or 0.
inline int stop_signal(const study_options& options) {
    return options.stop_signal != nullptr ? options.stop_signal->load() : 0;
}

// "stopped by SIGINT `what`; the same command goes on where it stopped".
std::string stopped_text(int signal_number, const std::string& what);
// That text as the failure of a run stopped by the signal (status 128 + it).
study_failure stopped(const study_options& options, const std::string& what);

// Throws stopped(options, "before writing anything") once a signal came.
void stop_if_asked(const study_options& options);

}  // namespace calver::study
