#pragma once
// Text as PLplot sets it: escaped, measured roughly, and the tick labels.

#include <plplot/plplot.h>

#include <string>

namespace calver::plot {

// Text for PLplot, which reads '#' as the start of an escape sequence.
std::string escaped(const std::string& text);

// About how wide `text` is set at character height `height`: PLplot tells no
// text's width, and a legend or title only needs it to centre or fit.
double text_width(const std::string& text, double height);

// Tick labels: whole years on the year axis, the scale's decimals on the
// value axis. PLplot's own labels would turn years into 1.65x10^3.
struct label_format {
    int year_decimals = 0;
    int value_decimals = 1;
    // A map drawn on 0 to 360 degrees east labels those past 180 as west of
    // Greenwich (190 as -170), as maps are read.
    bool wrapped_longitude = false;
};

// PLplot's label function; `data` is the label_format.
void format_label(PLINT axis, PLFLT value, char* label, PLINT length, PLPointer data);

}  // namespace calver::plot
