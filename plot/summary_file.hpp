#pragma once
// Reading Vorlik_CalVer_Stats_Summary.txt in the layout app/statistics.hpp
// gives it: app::kSummaryHeader, then one line per model, its first year and
// the median, 5th and 95th percentile of each statistic in turn.

#include <iosfwd>
#include <string>
#include <vector>

#include "plot/series.hpp"

namespace calver::plot {

struct summary_file {
    model_series models;
    // Remarks on what was read and left out (a value whose digits were never
    // written), each "FILE:LINE: text".
    std::vector<std::string> notes;
};

// Reads the file at `path`; throws a plot_failure naming the file and the line for
// a file that cannot be read, a line of another width or content, a field that
// is not a number, and a summary without a model line. Lines may end in CR LF;
// empty lines at the end are ignored.
summary_file read_summary_file(const std::string& path);

// The same from a stream, `name` used in messages.
summary_file read_summary(std::istream& in, const std::string& name);

}  // namespace calver::plot
