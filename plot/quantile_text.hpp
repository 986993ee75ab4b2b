#pragma once
// The quantile a map is asked for, as --quantile gives it: 0.05, 0.5 or 0.95
// in any decimal spelling (0.050, .5, 0.95000), since a script may well write
// its numbers with a fixed count of decimals.

#include <optional>
#include <string_view>

namespace calver::plot {

// 0 for the 5th percentile, 1 for the median, 2 for the 95th; nothing for
// another number or text that is not a plain decimal.
std::optional<int> quantile_named(std::string_view text);

}  // namespace calver::plot
