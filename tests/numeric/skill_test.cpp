/*
 * Tests the verification scores of rece, the mean and standard deviation of mnsd, and the
 * leave-one-out validation of crosval. The reference values come from skill_score, which evaluates
 * one minus the ratio of squared errors to squared spread in double precision. rece is compared
 * with it directly, while crosval is compared through leave_one_out_re, which first refits a line
 * for each omitted pair. The remaining cases use data whose scores are known exactly or cannot
 * exist.
 */
#include "numeric/skill.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

struct skill {
    float re, re_sq, re_means, re_cross, ce;
};

// The count comes from obs, so est must be at least as long; a longer est is simply not read to
// its end.
skill rece_of(const std::vector<float>& obs, const std::vector<float>& est, float refmean) {
    skill s{};
    calver::rece(obs.data(), est.data(), static_cast<int>(obs.size()), refmean, s.re, s.re_sq,
                 s.re_means, s.re_cross, s.ce);
    return s;
}

// 1 - sum (obs - est)^2 / sum (obs - ref)^2 in double precision.
double skill_score(const std::vector<float>& obs, const std::vector<float>& est, double ref) {
    double errors = 0, spread = 0;
    for (std::size_t i = 0; i < obs.size(); ++i) {
        // Converting obs before the subtraction makes the whole expression double, so no
        // difference is rounded to single precision first.
        errors += (double(obs[i]) - est[i]) * (double(obs[i]) - est[i]);
        spread += (double(obs[i]) - ref) * (double(obs[i]) - ref);
    }
    return 1.0 - errors / spread;
}

double mean_of(const std::vector<float>& v) {
    double s = 0;
    for (float x : v) {
        s += x;
    }
    return s / static_cast<double>(v.size());
}

// The mean of kObs is 1.0625 and the squared errors of kEst add up to 0.38.
const std::vector<float> kObs = {0.8f, 1.3f, 0.4f, 1.9f, 1.1f, 0.6f, 1.5f, 0.9f};
const std::vector<float> kEst = {0.9f, 1.1f, 0.7f, 1.6f, 1.0f, 0.8f, 1.2f, 1.0f};

TEST(Rece, MatchesTheClosedFormsOfReAndCe) {
    for (float ref : {1.0f, 0.5f, 1.4f}) {
        const auto s = rece_of(kObs, kEst, ref);
        EXPECT_NEAR(s.re, skill_score(kObs, kEst, ref), 1e-6) << "refmean " << ref;
        EXPECT_NEAR(s.ce, skill_score(kObs, kEst, mean_of(kObs)), 1e-6) << "refmean " << ref;
        // The grouping matters: floating-point addition is not associative, and the comparison is
        // exact.
        EXPECT_EQ(s.re, (s.re_means + s.re_sq) + s.re_cross);
        EXPECT_LE(s.re_sq, 0.0f);
    }
}

TEST(Rece, PerfectEstimatesScoreOne) {
    const auto s = rece_of(kObs, kObs, 1.0f);
    EXPECT_EQ(s.ce, 1.0f);
    // re is a sum of three separately rounded terms, so unlike ce it is only required to be close
    // to 1.
    EXPECT_NEAR(s.re, 1.0f, 1e-6f);
}

// 1.25 is exact in binary, so the estimates have no deviation from their mean or from the
// reference and all three terms are exactly 0. ce is not 0 here, because the observed mean is
// 1.0625.
TEST(Rece, EstimatesAtTheReferenceMeanScoreZero) {
    const std::vector<float> est(kObs.size(), 1.25f);
    const auto s = rece_of(kObs, est, 1.25f);
    EXPECT_EQ(s.re_means, 0.0f);
    EXPECT_EQ(s.re_sq, 0.0f);
    EXPECT_EQ(s.re_cross, 0.0f);
    EXPECT_EQ(s.re, 0.0f);
}

TEST(Rece, ReferenceAtTheObservedMeanMakesReEqualCe) {
    const auto s = rece_of(kObs, kEst, static_cast<float>(mean_of(kObs)));
    EXPECT_NEAR(s.re, s.ce, 1e-6f);
}

// Both denominators are 0. The check is for a non-finite result because a nonzero error over 0 is
// infinite, while combining infinities can give NaN. Only the first four values of kEst are used.
TEST(Rece, ObservationsAllAtTheReferenceGiveNoScore) {
    const std::vector<float> obs(4, 2.0f);
    const auto s = rece_of(obs, kEst, 2.0f);
    EXPECT_FALSE(std::isfinite(s.re));
    EXPECT_FALSE(std::isfinite(s.ce));
}

// The divisor under the root is n - 1 - nlost: 7, 6 and 8 for the three rows. With nlost = -1 that
// is 32 / 8 = 4, hence exactly 2.
TEST(Mnsd, MeanAndStandardDeviation) {
    const float x[] = {2, 4, 4, 4, 5, 5, 7, 9};  // squared deviations add up to 32
    struct row {
        int nlost;
        float sd;
    };
    for (const auto& r :
         {row{0, std::sqrt(32.0f / 7.0f)}, row{1, std::sqrt(32.0f / 6.0f)}, row{-1, 2.0f}}) {
        float mean = 0, sd = 0;
        calver::mnsd(x, 8, mean, sd, r.nlost);
        EXPECT_EQ(mean, 5.0f);
        EXPECT_FLOAT_EQ(sd, r.sd) << "nlost " << r.nlost;
    }
}

// The divisors n - 1 - nlost are 0 in the first call and 3 - 1 - 3 = -1 in the second; in the
// third the mean itself is 0 / 0.
TEST(Mnsd, TooFewValuesForTheDivisor) {
    const float x[] = {3, 5, 8};
    float mean = 0, sd = 0;
    calver::mnsd(x, 1, mean, sd, 0);
    EXPECT_EQ(mean, 3.0f);
    EXPECT_TRUE(std::isnan(sd));  // 0 / 0
    calver::mnsd(x, 3, mean, sd, 3);
    EXPECT_TRUE(std::isnan(sd));  // square root of a negative
    calver::mnsd(x, 0, mean, sd, 0);
    EXPECT_TRUE(std::isnan(mean));
}

struct cross_validation {
    float re, se;
};

cross_validation crosval_of(const std::vector<float>& x, const std::vector<float>& y, int nlost) {
    cross_validation c{};
    calver::crosval(x.data(), y.data(), static_cast<int>(x.size()), c.re, c.se, nlost);
    return c;
}

// Leave-one-out predictions by ordinary least squares in double precision,
// scored against the mean of all observations.
double leave_one_out_re(const std::vector<float>& x, const std::vector<float>& y) {
    const std::size_t n = x.size();
    std::vector<float> predicted(n);
    for (std::size_t i = 0; i < n; ++i) {
        double sx = 0, sy = 0, sxx = 0, sxy = 0, k = 0;
        for (std::size_t j = 0; j < n; ++j) {
            if (j == i) continue;
            sx += x[j], sy += y[j], sxx += double(x[j]) * x[j], sxy += double(x[j]) * y[j], ++k;
        }
        // k is n - 1, the number of pairs kept. If the kept x values are all equal, the
        // denominator is 0 and the slope is not finite.
        const double slope = (sxy - sx * sy / k) / (sxx - sx * sx / k);
        predicted[i] = static_cast<float>((sy - slope * sx) / k + slope * x[i]);
    }
    return skill_score(y, predicted, mean_of(y));
}

// Leaving out a point of an exact line does not change the line fitted to the others, so each
// omitted value is recovered up to rounding.
TEST(Crosval, ExactLineIsPredictedPerfectly) {
    const std::vector<float> x = {1, 2, 4, 5, 7, 8, 10};
    std::vector<float> y;
    for (float v : x) {
        y.push_back(0.5f * v - 3.0f);
    }
    const auto c = crosval_of(x, y, 0);
    EXPECT_NEAR(c.re, 1.0f, 1e-5f);
}

TEST(Crosval, AgreesWithADoublePrecisionLeaveOneOutBeyond152Pairs) {
    std::mt19937 rng(23);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    for (int n : {12, 152, 400}) {
        std::vector<float> x(n), y(n);
        for (int i = 0; i < n; ++i) {
            x[i] = noise(rng);
            y[i] = 0.7f * x[i] + 0.5f * noise(rng);
        }
        const auto c = crosval_of(x, y, 0);
        EXPECT_NEAR(c.re, leave_one_out_re(x, y), 2e-4) << "n = " << n;

        std::vector<float> diff(n);
        for (int i = 0; i < n; ++i) {
            // se is the standard deviation of x - y itself, with divisor n - 1 when nlost is 0,
            // and not of the regression residuals.
            diff[i] = x[i] - y[i];
        }
        const double mean = mean_of(diff);
        double squares = 0;
        for (float d : diff) {
            squares += (d - mean) * (d - mean);
        }
        EXPECT_NEAR(c.se, std::sqrt(squares / (n - 1)), 1e-4) << "n = " << n;
    }
}

TEST(Crosval, NoDifferencesNoSpread) {
    const std::vector<float> x = {3, 1, 4, 1, 5, 9, 2, 6};
    EXPECT_EQ(crosval_of(x, x, 2).se, 0.0f);
}

// Omitting one of two pairs leaves a single point, through which no slope is determined (0 / 0).
TEST(Crosval, TwoPairsGiveNoScore) {
    EXPECT_TRUE(std::isnan(crosval_of({1, 2}, {3, 5}, 0).re));
}

}  // namespace
