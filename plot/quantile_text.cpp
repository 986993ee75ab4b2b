#include "plot/quantile_text.hpp"

#include <algorithm>
#include <string>

namespace calver::plot {

std::optional<int> quantile_named(std::string_view text) {
    // Digits with at most one point, and at least one digit: no sign, no
    // exponent, no blanks.
    const std::size_t point = text.find('.');
    const bool digits_only = std::all_of(text.begin(), text.end(),
                                         [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
    if (!digits_only || std::count(text.begin(), text.end(), '.') > 1 ||
        text.find_first_of("0123456789") == std::string_view::npos)
        return std::nullopt;
    // The digits before the point without leading zeros, those after it without
    // trailing ones: every spelling of a number comes out the same.
    std::string_view whole = text.substr(0, point);
    std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    while (!whole.empty() && whole.front() == '0')
        whole.remove_prefix(1);
    while (!fraction.empty() && fraction.back() == '0')
        fraction.remove_suffix(1);
    if (!whole.empty()) return std::nullopt;
    if (fraction == "05") return 0;
    if (fraction == "5") return 1;
    if (fraction == "95") return 2;
    return std::nullopt;
}

}  // namespace calver::plot
