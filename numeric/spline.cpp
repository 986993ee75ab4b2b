#include "numeric/spline.hpp"

#include <cmath>
#include <vector>

#include "numeric/detail/band_system.hpp"

namespace calver {
namespace {

// One unit in the last place above the double nearest to pi; the smoothing
// parameter and so every curve depend on this exact value.
constexpr double kPi = 3.1415926535897936;

// Fixed parts of the three band columns (cells 1 to 3), and the factors of the
// smoothing parameter in them: the tridiagonal 1/3, 4/3, 1/3 written to
// fourteen decimals.
constexpr double kBandFixed[3] = {1.0, -4.0, 6.0};
constexpr double kBandSmoothing[3] = {0.0, 0.33333333333333, 1.33333333333333};

// Weight of the middle point in a second difference.
constexpr double kMiddleWeight = -2.0;

// Smoothing parameter p that makes the response exactly one half at the
// wavelength `period`: p (2 + u) = 6 (1 - u)^2 with u = cos(2 pi / period).
double smoothing_parameter(int period) {
    const double omega = (kPi * 2.0) / static_cast<double>(period);
    const double u = std::cos(omega);
    const double v = u + (-1.0);
    return (v * v * 6.0) / (2.0 + u);
}

}  // namespace

spline_status spline(int n, const float* ys, float* curves, int period, int mxy) {
    if (n < 4) {
        curves[0] = kSplineTooShort;
        return spline_status::too_short;
    }
    // The caller's limit is checked before any work, so that a refused series
    // leaves its curve exactly as the caller filled it.
    if (n > mxy) return spline_status::too_long;

    auto y = [ys](int k) { return static_cast<double>(ys[k - 1]); };  // positions 1 to n
    auto curve = [curves](int k) -> float& { return curves[k - 1]; };
    const int m = n - 2;

    // A = Q^T Q + p T and b = Q^T y, Q the n x m second-difference matrix and T
    // the tridiagonal 1/3, 4/3, 1/3.
    const double p = smoothing_parameter(period);
    double band[3];
    for (int j = 0; j < 3; ++j) {
        band[j] = p * kBandSmoothing[j] + kBandFixed[j];
    }
    detail::band_system a(m);
    std::vector<double> rhs(static_cast<std::size_t>(m));
    for (int i = 1; i <= m; ++i) {
        for (int j = 1; j <= 3; ++j) {
            a.cell(i, j) = band[j - 1];
        }
        rhs[i - 1] = (y(i + 1) * kMiddleWeight + y(i)) + y(i + 2);
    }
    a.cell(1, 1) = 0.0;
    a.cell(1, 2) = 0.0;
    a.cell(2, 1) = 0.0;

    if (!a.factor()) {
        curve(1) = kSplineNotPositiveDefinite;
        return spline_status::not_positive_definite;
    }
    a.solve(rhs.data());

    // The smoothed series is y - Q x; Q x is formed in `curve` first, with x
    // taken as zero outside 1..m.
    auto x = [&rhs](int k) { return rhs[k - 1]; };
    for (int i = 3; i <= m; ++i) {
        curve(i) = static_cast<float>((x(i - 1) * kMiddleWeight + x(i - 2)) + x(i));
    }
    curve(1) = static_cast<float>(x(1));
    curve(2) = static_cast<float>(kMiddleWeight * x(1) + x(2));
    curve(n) = static_cast<float>(x(m));
    curve(n - 1) = static_cast<float>(x(m) * kMiddleWeight + x(m - 1));
    for (int i = 1; i <= n; ++i) {
        curve(i) = ys[i - 1] - curve(i);
    }
    return spline_status::ok;
}

}  // namespace calver
