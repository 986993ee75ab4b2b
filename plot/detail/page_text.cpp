#include "plot/detail/page_text.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "plot/detail/page_style.hpp"

namespace calver::plot {

std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '#') out += '#';
    }
    return out;
}

double text_width(const std::string& text, double height) {
    double ems = 0.0;
    for (unsigned char c : text) {
        if ((c & 0xC0) == 0x80) continue;  // a UTF-8 continuation byte
        ems += c == ' '                              ? 0.32
               : (c >= 'A' && c <= 'Z')              ? 0.68
               : (c == '\'' || c == ',' || c == '.') ? 0.3
                                                     : 0.58;
    }
    return ems * kEmPerHeight * height;
}

void format_label(PLINT axis, PLFLT value, char* label, PLINT length, PLPointer data) {
    const auto* format = static_cast<const label_format*>(data);
    const int decimals = axis == PL_X_AXIS ? format->year_decimals : format->value_decimals;
    // A tick at 0 reached by adding steps may carry a tiny remainder; it shows as 0, never -0.
    if (std::fabs(value) < 1e-9) value = 0.0;
    if (axis == PL_X_AXIS && format->wrapped_longitude && value > 180.0) value -= 360.0;
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    // A true minus sign, as typeset numbers have it, not a hyphen.
    const std::string shown = text[0] == '-' ? std::string("−") + (text + 1) : std::string(text);
    if (length <= 0) return;
    const std::size_t kept = std::min(shown.size(), static_cast<std::size_t>(length) - 1);
    std::memcpy(label, shown.data(), kept);
    label[kept] = '\0';
}

}  // namespace calver::plot
