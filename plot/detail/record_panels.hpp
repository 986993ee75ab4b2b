#pragma once
// What a record's figure and a study's have in common: the title with the
// legend of the line and the band, and the six panels, one per statistic.

#include <iosfwd>

#include "plot/figure.hpp"
#include "plot/painter.hpp"

namespace calver::plot {

// A new page with the figure's title and its legend.
void record_head(painter& p, const figure_content& content);

// The six statistics' panels in two rows of three over `area`.
void statistic_panels(painter& p, const rect& area, const figure_content& content);

}  // namespace calver::plot
