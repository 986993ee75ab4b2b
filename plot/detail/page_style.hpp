#pragma once
// The look every figure shares: its colours, the page's proportions, text
// sizes, line widths and markers. Sizes are in base character heights, so
// that a larger page is the same figure, larger.

#include <plplot/plplot.h>

#include <array>

namespace calver::plot {

// ---------------------------------------------------------------------------
// Colours: black on white for print, a dark line over a light band, and a
// second line colour that stays apart from the first in grey print and for
// the common colour vision deficiencies.

enum : PLINT {
    kPaper = 0,    // PLplot's background
    kInk = 1,      // frames, ticks, text
    kLine = 2,     // middle line and markers; the VRE share
    kBand = 3,     // 5th to 95th percentile
    kZero = 4,     // the line at 0
    kSecond = 5,   // the VCE share
    kGrid = 6,     // grid lines at the labelled ticks
    kCount = 7,    // the number of records, on the share panel's right axis
    kMissing = 8,  // a value that could not be printed, on a map
    kColours = 9,
};

struct rgb {
    PLINT r, g, b;
};

inline constexpr std::array<rgb, kColours> kPalette = {{
    {255, 255, 255},
    {0, 0, 0},
    {8, 81, 156},
    {189, 215, 238},
    {64, 64, 64},
    {217, 95, 2},
    {222, 222, 222},
    {115, 115, 115},
    {150, 150, 150},
}};

// ---------------------------------------------------------------------------
// Page geometry, in device units (pixels for PNG, points for SVG and PDF),
// with y from the bottom as PLplot counts it.

// The page every size is laid out after: text and margins scale with the
// page, so that a larger figure is the same figure, larger.
inline constexpr double kReferenceWidth = 1200.0;
inline constexpr double kReferenceHeight = 800.0;
inline constexpr double kStudyReferenceHeight = 1000.0;
// The base character height on the reference page, in device units.
inline constexpr double kReferenceText = 14.0;

// Room around a panel's frame inside its cell, in base character heights:
// tick labels and the value axis' name on the left, tick labels and the year
// axis' name below, the panel's title above.
inline constexpr double kCellLeft = 7.0;
inline constexpr double kCellRight = 1.2;
inline constexpr double kCellTop = 2.3;
inline constexpr double kCellBottom = 3.9;
// The band at the top of a page: the title, then the legend.
inline constexpr double kTitleCentre = 1.6;
inline constexpr double kLegendCentre = 3.5;
inline constexpr double kHeadRoom = 4.7;
inline constexpr double kPageMargin = 0.4;
// Beside a panel of shares: the tick labels and name of its count axis.
inline constexpr double kCountAxisRoom = 5.0;

// Sizes relative to the base character height.
inline constexpr double kTitleScale = 1.35;
inline constexpr double kPanelTitleScale = 1.1;
// A panel title's distance above its frame, in its own character heights.
inline constexpr double kPanelTitleLift = 1.25;
inline constexpr double kTickScale = 0.92;

// Line widths in base character heights.
inline constexpr double kMiddleWidth = 0.16;
inline constexpr double kFrameWidth = 0.08;
inline constexpr double kGridWidth = 0.06;
inline constexpr double kZeroWidth = 0.14;

// Markers are glyphs, sized relative to the base character height. Where the
// two share lines meet, the smaller square stays visible on the dot.
struct marker {
    const char* glyph;
    double scale;
};
inline constexpr marker kMarker = {"●", 0.75};
inline constexpr marker kSecondMarker = {"■", 0.5};
inline constexpr const char* kYearAxisName = "First year of the model";

// Dashes of the zero line: PLplot's style 2.
inline constexpr PLINT kDashed = 2;
inline constexpr PLINT kSolid = 1;

// Legend geometry in base character heights.
inline constexpr double kSampleWidth = 3.0;
inline constexpr double kSampleGap = 0.7;
inline constexpr double kEntryGap = 2.5;
// The room a legend row leaves at either side, a fraction of the page width.
inline constexpr double kLegendMargin = 0.02;

// PLplot's character height is about 1/1.27 of the font size (the em).
inline constexpr double kEmPerHeight = 1.27;

// A digit's width in character heights.
inline constexpr double kDigitWidth = 0.64 * kEmPerHeight;

}  // namespace calver::plot
