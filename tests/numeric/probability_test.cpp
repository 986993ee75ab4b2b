#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "numeric/correlation.hpp"

namespace {

using calver::kChiSquare;
using calver::kFisherF;
using calver::kNormal;
using calver::kStudentT;
using calver::prob;

struct case_row {
    int kind;
    float stat;
    int df1, df2;
    float expected;
};

// The approximation's own values, which pin its exact steps (including the
// exchange of F and 1/F below 1).
TEST(Prob, ReproducesTheApproximationToFourDecimals) {
    const case_row rows[] = {
        {kNormal, 1.96f, 0, 0, 0.0500f},       {kStudentT, 2.228f, 10, 0, 0.0483f},
        {kStudentT, 0.5f, 10, 0, 0.632f},      {kChiSquare, 3.841f, 1, 0, 0.0472f},
        {kChiSquare, 18.307f, 10, 0, 0.0498f}, {kFisherF, 3.708f, 3, 10, 0.0498f},
        {kFisherF, 0.5f, 3, 10, 0.693f},
    };
    for (const auto& r : rows) {
        EXPECT_NEAR(prob(r.kind, r.stat, r.df1, r.df2), r.expected, 0.0005f)
            << "kind " << r.kind << " stat " << r.stat << " df " << r.df1 << ", " << r.df2;
    }
}

// Published critical values. The normal tail is good to about 1e-7; the
// Paulson and Wilson-Hilferty approximations to a few thousandths.
TEST(Prob, AgreesWithPublishedCriticalValues) {
    const case_row rows[] = {
        // standard normal, two-sided
        {kNormal, 1.645f, 0, 0, 0.10f},
        {kNormal, 2.576f, 0, 0, 0.01f},
        {kNormal, 3.291f, 0, 0, 0.001f},
        // Student's t, two-sided
        {kStudentT, 12.706f, 1, 0, 0.05f},
        {kStudentT, 4.303f, 2, 0, 0.05f},
        {kStudentT, 2.571f, 5, 0, 0.05f},
        {kStudentT, 2.228f, 10, 0, 0.05f},
        {kStudentT, 2.086f, 20, 0, 0.05f},
        {kStudentT, 3.169f, 10, 0, 0.01f},
        {kStudentT, 1.0f, 1, 0, 0.5f},  // Cauchy quartile
        // chi-square, upper tail
        {kChiSquare, 3.841f, 1, 0, 0.05f},
        {kChiSquare, 5.991f, 2, 0, 0.05f},
        {kChiSquare, 11.070f, 5, 0, 0.05f},
        {kChiSquare, 31.410f, 20, 0, 0.05f},
        {kChiSquare, 6.635f, 1, 0, 0.01f},
        {kChiSquare, 23.209f, 10, 0, 0.01f},
        {kChiSquare, 3.940f, 10, 0, 0.95f},
        {kChiSquare, 1.145f, 5, 0, 0.95f},
        // F, upper tail
        {kFisherF, 4.965f, 1, 10, 0.05f},
        {kFisherF, 2.711f, 5, 20, 0.05f},
        {kFisherF, 2.978f, 10, 10, 0.05f},
        {kFisherF, 5.786f, 2, 5, 0.05f},
        {kFisherF, 19.0f, 2, 2, 0.05f},
        {kFisherF, 9.28f, 3, 3, 0.05f},
        {kFisherF, 6.552f, 3, 10, 0.01f},
    };
    for (const auto& r : rows) {
        const float tolerance = r.kind == kNormal ? 1e-4f : 0.005f;
        EXPECT_NEAR(prob(r.kind, r.stat, r.df1, r.df2), r.expected, tolerance)
            << "kind " << r.kind << " stat " << r.stat << " df " << r.df1 << ", " << r.df2;
    }
}

// Statistics just below the middle of their distribution, where the normal
// deviate of the exchanged ratio is negative and its sign decides the answer
// (losing it returns one minus the right probability, near 0.6 here).
TEST(Prob, KeepsTheSignOfTheDeviateJustBelowTheMiddle) {
    const case_row rows[] = {
        // t at the two-sided 0.40 point
        {kStudentT, 0.920f, 5, 0, 0.40f},
        {kStudentT, 0.879f, 10, 0, 0.40f},
        {kStudentT, 0.860f, 20, 0, 0.40f},
        {kStudentT, 0.848f, 60, 0, 0.40f},
        {kStudentT, 0.99f, 100, 0, 0.3246f},
        // F(1, 10) is the square of t with 10 degrees of freedom
        {kFisherF, 0.879f * 0.879f, 1, 10, 0.40f},
        // chi-square with 2 degrees of freedom: P = exp(-x / 2)
        {kChiSquare, 1.8f, 2, 0, 0.40657f},
        {kChiSquare, 1.9f, 2, 0, 0.38674f},
    };
    for (const auto& r : rows) {
        EXPECT_NEAR(prob(r.kind, r.stat, r.df1, r.df2), r.expected, 0.005f)
            << "kind " << r.kind << " stat " << r.stat << " df " << r.df1 << ", " << r.df2;
    }
}

TEST(Prob, IsContinuousWhereTheRatioCrossesOne) {
    for (int df : {2, 5, 10, 30}) {
        EXPECT_NEAR(prob(kStudentT, 0.9999f, df, 0), prob(kStudentT, 1.0001f, df, 0), 0.002f)
            << "t, df " << df;
        const float d = static_cast<float>(df);
        EXPECT_NEAR(prob(kChiSquare, d * 0.9999f, df, 0), prob(kChiSquare, d * 1.0001f, df, 0),
                    0.002f)
            << "chi-square, df " << df;
        EXPECT_NEAR(prob(kFisherF, 0.9999f, 1, df), prob(kFisherF, 1.0001f, 1, df), 0.002f)
            << "F, df 1, " << df;
    }
}

TEST(Prob, TwoSidedKindsIgnoreTheSignOfTheStatistic) {
    EXPECT_EQ(prob(kStudentT, -2.228f, 10, 0), prob(kStudentT, 2.228f, 10, 0));
    EXPECT_EQ(prob(kStudentT, -0.879f, 10, 0), prob(kStudentT, 0.879f, 10, 0));
    EXPECT_EQ(prob(kNormal, -1.96f, 0, 0), prob(kNormal, 1.96f, 0, 0));
}

TEST(Prob, UnknownKindsAreChiSquare) {
    for (int kind : {0, 5, 7, -1}) {
        EXPECT_EQ(prob(kind, 18.307f, 10, 3), prob(kChiSquare, 18.307f, 10, 0)) << kind;
        EXPECT_EQ(prob(kind, 9.6f, 10, 3), prob(kChiSquare, 9.6f, 10, 0)) << kind;
    }
}

TEST(Prob, LimitsAndDegenerateArguments) {
    const auto is_nan = [](float v) { return std::isnan(v); };
    // Nothing to test against: exactly 1.
    EXPECT_EQ(prob(kStudentT, 0.0f, 10, 0), 1.0f);
    EXPECT_EQ(prob(kStudentT, 2.0f, 0, 0), 1.0f);
    EXPECT_EQ(prob(kFisherF, 0.0f, 3, 10), 1.0f);
    EXPECT_EQ(prob(kFisherF, 2.0f, 0, 10), 1.0f);
    EXPECT_EQ(prob(kFisherF, 2.0f, 3, 0), 1.0f);
    EXPECT_EQ(prob(kChiSquare, 0.0f, 4, 0), 1.0f);
    // A negative statistic of a one-sided kind lies below the whole distribution.
    EXPECT_EQ(prob(kChiSquare, -1.0f, 4, 0), 1.0f);
    EXPECT_EQ(prob(kFisherF, -0.5f, 3, 10), 1.0f);
    // The two tails of the normal at the centre, and far out.
    EXPECT_NEAR(prob(kNormal, 0.0f, 0, 0), 1.0f, 1e-6f);
    EXPECT_EQ(prob(kNormal, 16.0f, 0, 0), 0.0f);
    EXPECT_EQ(prob(kStudentT, 1e4f, 1000, 0), 0.0f);
    // No distribution: NaN.
    EXPECT_PRED1(is_nan, prob(kChiSquare, 3.0f, 0, 0));
    EXPECT_PRED1(is_nan, prob(kChiSquare, 3.0f, -2, 0));
    EXPECT_PRED1(is_nan, prob(kChiSquare, -3.0f, 0, 0));
    EXPECT_PRED1(is_nan, prob(kStudentT, 2.0f, -1, 0));
    EXPECT_PRED1(is_nan, prob(kFisherF, 2.0f, -3, 10));
    EXPECT_PRED1(is_nan, prob(kFisherF, 2.0f, 3, -10));
    // Degrees of freedom a kind does not use do not matter.
    EXPECT_EQ(prob(kStudentT, 2.0f, 10, -7), prob(kStudentT, 2.0f, 10, 0));
    EXPECT_EQ(prob(kNormal, 2.0f, -1, -1), prob(kNormal, 2.0f, 0, 0));
}

// At the ends of the range prob returns the limits of the distributions, where
// Paulson's deviate of an infinite ratio, or of the reciprocal of a ratio that
// overflows, would be infinity over infinity. Bits are compared, so that -0 or
// NaN is caught as well.
TEST(Prob, ReturnsTheLimitsAtTheEndsOfTheRange) {
    const float inf = std::numeric_limits<float>::infinity();
    const case_row rows[] = {
        // Beyond the whole distribution: 0.
        {kStudentT, inf, 10, 0, 0.0f},
        {kStudentT, -inf, 10, 0, 0.0f},
        {kStudentT, inf, 1, 0, 0.0f},       // the largest finite t still gives about 0.0043
        {kStudentT, 0x1p64f, 10, 0, 0.0f},  // finite, but its square overflows
        {kStudentT, -0x1p64f, 10, 0, 0.0f},
        {kFisherF, inf, 3, 10, 0.0f},
        {kChiSquare, inf, 3, 0, 0.0f},
        {kChiSquare, inf, 1, 0, 0.0f},
        {kNormal, inf, 0, 0, 0.0f},
        {kNormal, -inf, 0, 0, 0.0f},
        // A negative statistic of a one-sided kind, however large: 1.
        {kFisherF, -inf, 3, 10, 1.0f},
        {kChiSquare, -inf, 3, 0, 1.0f},
        // Zero degrees of freedom leave nothing to test, at infinity too: 1.
        {kStudentT, inf, 0, 0, 1.0f},
        {kFisherF, inf, 0, 10, 1.0f},
        {kFisherF, inf, 3, 0, 1.0f},
        // Ratios above 0 whose reciprocal overflows, below the whole
        // distribution: 1.
        {kFisherF, 0x1p-128f, 3, 10, 1.0f},
        {kFisherF, std::numeric_limits<float>::denorm_min(), 3, 10, 1.0f},
        {kChiSquare, 1e-38f, 10, 0, 1.0f},   // the ratio is the statistic over df1
        {kStudentT, 0x1p-64f, 10, 0, 1.0f},  // the ratio is its square, 2^-128
        {kStudentT, -1e-20f, 10, 0, 1.0f},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(std::bit_cast<std::uint32_t>(prob(r.kind, r.stat, r.df1, r.df2)),
                  std::bit_cast<std::uint32_t>(r.expected))
            << "kind " << r.kind << " stat " << r.stat << " df " << r.df1 << ", " << r.df2;
    }
}

// Bit patterns that prob gave before the limits were added: a statistic whose
// ratio and its reciprocal are finite keeps every step of the approximation.
// The rows cover each branch (ratio below 1, negative deviate, the correction
// for small second degrees of freedom) and the finite neighbours of the
// limits: the largest t with a finite square, the largest F, and the smallest
// F and t whose ratio has a finite reciprocal.
TEST(Prob, FiniteStatisticsKeepTheirExactValues) {
    struct bits_row {
        int kind;
        float stat;
        int df1, df2;
        std::uint32_t expected;
    };
    const bits_row rows[] = {
        {kNormal, 1.96f, 0, 0, 0x3d4cc83a},
        {kStudentT, 2.228f, 10, 0, 0x3d45ad4c},
        {kStudentT, 0.5f, 10, 0, 0x3f21c6d0},
        {kStudentT, 0.879f, 10, 0, 0x3ecec4be},
        {kStudentT, 4.303f, 2, 0, 0x3d4231d9},
        {kStudentT, 0x1.fffffep63f, 1, 0, 0x3b8cb33b},
        {kStudentT, 0x1.000002p-64f, 10, 0, 0x3f7ee69a},
        {kChiSquare, 18.307f, 10, 0, 0x3d4bd743},
        {kChiSquare, 3.94f, 10, 0, 0x3f731b46},
        {kFisherF, 3.708f, 3, 10, 0x3d4c1dd4},
        {kFisherF, 0.5f, 3, 10, 0x3f3178a9},
        {kFisherF, 19.0f, 2, 2, 0x3d48f16a},
        {kFisherF, std::numeric_limits<float>::max(), 3, 10, 0x2def3e3b},
        {kFisherF, 0x1.000008p-128f, 3, 10, 0x3f7fffef},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(std::bit_cast<std::uint32_t>(prob(r.kind, r.stat, r.df1, r.df2)), r.expected)
            << "kind " << r.kind << " stat " << std::hexfloat << r.stat << " df " << r.df1 << ", "
            << r.df2;
    }
}

}  // namespace
