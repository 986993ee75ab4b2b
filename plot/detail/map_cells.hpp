#pragma once
// The places of a map in their colours: a regular grid as one seamless
// image, scattered places as outlined markers.

#include "plot/detail/map_geometry.hpp"
#include "plot/figure.hpp"
#include "plot/painter.hpp"
#include "plot/scales.hpp"

namespace calver::plot {

// The colours of a map's values: PLplot's continuous palette in kColourSteps
// steps over `values`; a place without a value in kMissing.
inline constexpr int kColourSteps = 256;

// The palette step of `value` (0 to kColourSteps - 1), -1 for no value.
int colour_step(double value, const axis_scale& values);

// A regular grid drawn row by row, each run of neighbouring cells of one
// colour one polygon, overlapping the next by about `overlap` device units
// (`world_per_unit` PLplot window units each) so that no hairline of the
// paper shows between them. A grid that wraps round the earth is drawn
// across the window's edges whole.
void draw_grid_cells(painter& p, const map_content& content, const map_window& w,
                     const axis_scale& values, double world_per_unit);

// Each place as a dot in its colour with a dark rim, so that a value near
// the palette's light middle stays in sight.
void draw_markers(painter& p, const map_content& content, const map_window& w,
                  const axis_scale& values);

}  // namespace calver::plot
