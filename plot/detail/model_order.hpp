#pragma once
// The models of a figure in the order they are drawn.

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <vector>

namespace calver::plot {

// The models in order of their first year (a stable order for equal years):
// the lines run from left to right whatever the order of the input.
inline std::vector<std::size_t> by_year(const std::vector<int>& years) {
    std::vector<std::size_t> order(years.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return years[a] < years[b]; });
    return order;
}

template <typename T>
std::vector<double> in_order(const std::vector<T>& values, const std::vector<std::size_t>& order) {
    std::vector<double> out;
    out.reserve(order.size());
    for (std::size_t k : order)
        out.push_back(static_cast<double>(values[k]));
    return out;
}

}  // namespace calver::plot
