#pragma once
// Figures of a study drawn by calver_plot, run as a program of its own: the
// study does not depend on the plotting library, and a figure that fails
// costs only its record.

#include <optional>
#include <string>
#include <vector>

namespace calver::study {

// The calver_plot beside this program's own executable (installed together),
// or in the build tree's plot folder next to it; nothing when there is none.
std::optional<std::string> find_plotter();

struct plot_outcome {
    enum class end { drawn, failed, signalled };
    end how = end::failed;
    // For a failure: what calver_plot said on standard error (or why it could
    // not run), on one line. For a figure drawn: what it said all the same
    // (notes on what it read), as it said it, for the user.
    std::string message;
};

// Runs calver_plot with `arguments`, its standard output discarded, in a
// process group of its own: a Ctrl-C on the terminal stops the study, which
// lets the figures in hand be finished, rather than the figures themselves.
// A plotter ended by a signal (a scheduler that signals every process of the
// job) has not failed: its record is simply not done. One that crashed
// (SIGSEGV, SIGABRT, ...) has.
plot_outcome run_plotter(const std::string& plotter, const std::vector<std::string>& arguments);

}  // namespace calver::study
