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

// Runs calver_plot with `arguments`, its standard output discarded. Returns
// an empty string when it drew the figure, else what it said on standard
// error (or why it could not run), on one line.
std::string run_plotter(const std::string& plotter, const std::vector<std::string>& arguments);

}  // namespace calver::study
