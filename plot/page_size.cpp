/*
 * Reads a page length as a number with a unit right after it, turns it into pixels or points by
 * one factor, rounds it and checks its range.
 */
#include "plot/page_size.hpp"

#include <cmath>
#include <cstdlib>

#include "plot/series.hpp"

namespace calver::plot {

int page_length(const std::string& text, figure_format format, const std::string& option,
                int least) {
    constexpr int kMost = 20000;
    const bool png = format == figure_format::png;
    char* end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    const std::string unit = text.substr(static_cast<std::size_t>(end - text.c_str()));
    // Stays 0 when no branch knows the unit, which the test below takes as a refusal: 17cm for a
    // PNG ends there.
    double factor = 0.0;  // to pixels or points
    if (png) {
        if (unit.empty() || unit == "px") factor = 1.0;
    } else if (unit.empty() || unit == "pt") {
        factor = 1.0;
    } else if (unit == "in") {
        factor = 72.0;
    } else if (unit == "cm") {
        // An inch is 72 points and 2.54 cm, so 17cm is 481.89 and rounds to 482.
        factor = 72.0 / 2.54;
    } else if (unit == "mm") {
        factor = 72.0 / 25.4;
    }
    const std::string wanted = png ? "pixels (such as 1200 or 1200px): a PNG is sized in pixels"
                                   : "a length such as 17cm, 6.5in, 170mm or 482pt";
    // Text without a leading number leaves end at its start; strtod also accepts inf and nan,
    // hence isfinite.
    if (end == text.c_str() || factor == 0.0 || !std::isfinite(number)) {
        throw refused(option + " wants " + wanted + ", not \"" + text + "\"");
    }
    const double length = std::round(number * factor);
    // The rounded length is compared, so 299.6 passes a least of 300.
    if (length < least || length > kMost) {
        throw refused(option + " " + text + " is " + std::to_string(static_cast<long>(length)) +
                      (png ? " pixels" : " points") + "; it must be from " + std::to_string(least) +
                      " to " + std::to_string(kMost));
    }
    return static_cast<int>(length);
}

}  // namespace calver::plot
