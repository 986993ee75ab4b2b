#pragma once
// The numbers a figure draws, as a tidy table: one row per point drawn, so
// that a figure in a paper can be checked and drawn again elsewhere.
// calver_plot --values FILE.csv writes it beside the figure.

#include <string>
#include <vector>

namespace calver::plot {

struct values_table {
    std::vector<std::string> columns;
    // Each row has a text per column, as it goes into the CSV file (numbers
    // already written out; an empty text for a value that is unknown).
    std::vector<std::vector<std::string>> rows;
};

}  // namespace calver::plot
