#pragma once
// The size of a figure's page as --width and --height give it: a number with
// an optional unit. A PNG is sized in pixels (px, the default there); SVG and
// PDF in points (pt, their default), centimetres (cm), millimetres (mm) or
// inches (in), as journals ask for figures.

#include <string>

#include "plot/figure.hpp"

namespace calver::plot {

// The length in pixels (PNG) or whole points (SVG, PDF). Throws a plot_failure
// with a sentence naming `option` for a text that is not a length in a unit
// of the format, or one outside `least` to 20000 pixels or points.
int page_length(const std::string& text, figure_format format, const std::string& option,
                int least);

}  // namespace calver::plot
