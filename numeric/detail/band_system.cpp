#include "numeric/detail/band_system.hpp"

#include <algorithm>
#include <cmath>

namespace calver::detail {

band_system::band_system(int m) : m_(m), cells_(3 * static_cast<std::size_t>(std::max(m, 0))) {}

bool band_system::factor() {
    const double rn = 1.0 / (static_cast<double>(m_) * 16.0);
    for (int i = 1; i <= m_; ++i) {
        for (int j = std::max(1, 4 - i); j <= 3; ++j) {
            const int r = i - 3 + j;  // factor row whose diagonal divides this cell
            const double a = cell(i, j);
            // The sum runs from k = 1 so that the zero cells outside the matrix
            // take part, as zeros, in the same order for every row.
            double s = a;
            for (int k = 1; k <= j - 1; ++k) {
                s -= cell(i, k) * cell(r, 3 - j + k);
            }
            if (j < 3) {
                cell(i, j) = cell(r, 3) * s;
            } else {
                if (a >= a + rn * s) return false;
                cell(i, 3) = 1.0 / std::sqrt(s);
            }
        }
    }
    return true;
}

void band_system::solve(double* rhs) const {
    auto b = [rhs](int k) -> double& { return rhs[k - 1]; };  // positions 1 to m
    // Forward, L z = b. The rows before the first non-zero right-hand side stay
    // zero, and only rows from that one on enter the sums (a NaN counts as
    // non-zero).
    int start = 1;
    while (start <= m_ && b(start) == 0.0) {
        ++start;
    }
    for (int i = start; i <= m_; ++i) {
        double s = b(i);
        for (int k = std::max({1, 4 - i, start - i + 3}); k <= 2; ++k) {
            s -= cell(i, k) * b(i - 3 + k);
        }
        b(i) = cell(i, 3) * s;
    }
    if (m_ < 1) return;
    // Backward, L^T x = z.
    b(m_) = b(m_) * cell(m_, 3);
    for (int i = m_ - 1; i >= 1; --i) {
        double s = b(i);
        for (int t = i + 1; t <= std::min(m_, i + 2); ++t) {
            s -= b(t) * cell(t, 3 - (t - i));
        }
        b(i) = cell(i, 3) * s;
    }
}

}  // namespace calver::detail
