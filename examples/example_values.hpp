#pragma once
// Deterministic pseudo-random statistics for the example run files.
//
// std::mt19937 yields the same sequence everywhere, but the standard distributions do not: every
// standard library maps the raw bits its own way. The transforms here use only exact conversions,
// sums and single multiply-adds in IEEE double, and every value is rounded to thousandths before it
// is printed, so one seed gives byte-identical files on every platform.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

namespace calver::examples {

class value_source {
  public:
    explicit value_source(std::uint32_t seed) : engine_(seed) {}

    // Uniform on [0, 1): one 32-bit draw times 2^-32, exact in double.
    double uniform() { return static_cast<double>(engine_()) * 0x1p-32; }

    // Close to normal: the sum of twelve uniforms has mean 6 and variance 1 (Irwin-Hall). The sum
    // is exact in double; the tails stop at six standard deviations, which is plenty here.
    double normal(double mean, double sd) {
        double sum = 0.0;
        for (int i = 0; i < 12; ++i)
            sum += uniform();
        return mean + sd * (sum - 6.0);
    }

    // Integer in [low, high]; the modulo bias is far below anything these files show.
    int integer(int low, int high) {
        return low + static_cast<int>(engine_() % static_cast<std::uint32_t>(high - low + 1));
    }

    bool chance(double probability) { return uniform() < probability; }

  private:
    std::mt19937 engine_;
};

// A value in thousandths, the resolution at which the run files print it, kept within the range
// its field can show.
inline int thousandths(double value, double low, double high) {
    return static_cast<int>(std::floor(std::clamp(value, low, high) * 1000.0 + 0.5));
}

// The six statistics of one model in one replicate, in thousandths.
struct replicate_statistics {
    int crsq;
    int cvre;
    int vrsq;
    int vrrq;
    int vre;
    int vce;
};

// Mean calibration skill of model `model` (1-based) of `models`. Later-starting models keep more
// predictors, so they tend to calibrate better.
inline double model_skill(value_source& source, int model, int models) {
    const double position = models > 1 ? static_cast<double>(model - 1) / (models - 1) : 0.5;
    return source.normal(0.38 + 0.22 * position, 0.04);
}

// One replicate of one model around its mean skill. Squared correlations stay in 0..1; the
// reduction-of-error and efficiency scores are mostly 0.2..0.8, sometimes negative, and now and
// then collapse the way they do when a verification period goes badly.
inline replicate_statistics draw_statistics(value_source& source, double skill) {
    constexpr double lowest = -9.999;  // a floor for even the worst verification
    const double crsq = std::clamp(source.normal(skill, 0.06), 0.0, 1.0);
    double cvre = source.normal(crsq - 0.05, 0.04);
    const double vrsq = std::clamp(source.normal(skill - 0.04, 0.10), 0.0, 1.0);
    const double vrrq = source.normal(vrsq - 0.03, 0.04);
    double vre = source.normal(vrsq - 0.08, 0.12);
    double vce = vre - std::fabs(source.normal(0.10, 0.08));  // never above VRE
    if (source.chance(0.003)) cvre -= 0.3 + 0.6 * source.uniform();
    if (source.chance(0.005)) vre -= 0.3 + 1.2 * source.uniform();
    if (source.chance(0.015)) vce -= 0.3 + 1.2 * source.uniform();
    return {thousandths(crsq, 0.0, 1.0),   thousandths(cvre, lowest, 1.0),
            thousandths(vrsq, 0.0, 1.0),   thousandths(vrrq, 0.0, 1.0),
            thousandths(vre, lowest, 1.0), thousandths(vce, lowest, 1.0)};
}

}  // namespace calver::examples
