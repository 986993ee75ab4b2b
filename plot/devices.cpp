// The PLplot devices the figure formats are drawn with.
#include "plot/figure.hpp"

#include <plplot/plplot.h>

#include <array>
#include <cstring>

namespace calver::plot {

const char* device_name(figure_format format) {
    switch (format) {
        case figure_format::png:
            return "pngcairo";
        case figure_format::svg:
            return "svg";
        case figure_format::pdf:
            return "pdfcairo";
    }
    return "";
}

bool device_available(figure_format format) {
    constexpr int kMostDevices = 128;
    std::array<const char*, kMostDevices> menus{}, names{};
    const char** menu = menus.data();
    const char** name = names.data();
    int count = kMostDevices;
    // All devices, not only the file devices: PLplot 5.15 lists its svg
    // device among the interactive ones.
    plgDevs(&menu, &name, &count);
    for (int i = 0; i < count; ++i)
        if (std::strcmp(name[i], device_name(format)) == 0) return true;
    return false;
}

}  // namespace calver::plot
