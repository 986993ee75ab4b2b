#include "numeric/summary.hpp"

#include <limits>

#include "numeric/sorting.hpp"

namespace calver {

void mfs(float* values, int n, float& median, float& uhinge, float& lhinge, float& hspread,
         float& xmin, float& xmax) {
    if (n < 1) {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        median = uhinge = lhinge = hspread = xmin = xmax = nan;
        return;
    }
    qcksrt(n, values);
    auto x = [values](int k) -> float& { return values[k - 1]; };  // positions 1 to n
    // Each half holds m values (the median belongs to both when n is odd), and
    // the hinges are the medians of the halves; every mean of two neighbours is
    // their sum times one half, in single precision. m is (n + 1) / 2, formed so
    // that n = INT_MAX does not overflow.
    const int m = n / 2 + n % 2;
    const int h = m / 2;
    median = (x(n - n / 2) + x(n / 2 + 1)) * 0.5f;
    lhinge = (x(m - h) + x(h + 1)) * 0.5f;
    uhinge = (x(n - h) + x(n - m + h + 1)) * 0.5f;
    hspread = uhinge - lhinge;
    xmin = x(1);
    xmax = x(n);
}

}  // namespace calver
