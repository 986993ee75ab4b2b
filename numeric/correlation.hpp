#pragma once
// Correlation and rank statistics of paired single-precision series, and the
// tail probabilities used to judge them. All arithmetic is single precision.

namespace calver {

// Pearson's r of the n pairs (x, y), with the intercept a and slope b of the
// least-squares line y = a + b x. The slope is formed from r and the ratio of
// the standard deviations. Fewer than 2 pairs or a constant series give the
// IEEE infinity or NaN.
void pearsn(const float* x, const float* y, int n, float& r, float& a, float& b);

// Replaces the values of `x`, in which equal values stand next to each other,
// by their positions as ranks (rank 1 at position 1); a run of equal values
// shares the mean of its positions. `ties` receives the sum of m^3 - m over the
// runs of m equal values.
void crank(int n, float* x, float& ties);

// Spearman's rank correlation rs of the n pairs (x, y) with the correction for
// ties, its Student's t with n - 2 degrees of freedom and the two-sided
// probability prs of t. `x` and `y` are left alone; `wx` and `wy` (n values
// each) receive the ranks of each observation, rank 1 for the largest value,
// the observations ordered by decreasing y. With fewer than 2 pairs rs, t and
// prs are NaN.
void spear(const float* x, const float* y, int n, float* wx, float* wy, float& rs, float& t,
           float& prs);

// Distribution codes of prob.
inline constexpr int kChiSquare = 1;  // also every code other than 2, 3 and 4
inline constexpr int kStudentT = 2;
inline constexpr int kNormal = 3;
inline constexpr int kFisherF = 4;

// Tail probability of `stat`, from normal approximations (Paulson's for F and
// t, Wilson-Hilferty's for chi-square, Hastings' polynomial for the normal
// tail):
//   chi-square (df1):  P(chi-square > stat)
//   t (df1):           P(|t| > |stat|)
//   normal:            P(|z| > |stat|)
//   F (df1, df2):      P(F > stat)
// Returns 1 for a negative statistic of chi-square or F and whenever a
// statistic or degrees of freedom of zero make the test meaningless (t of 0,
// zero degrees of freedom of t or F); NaN for chi-square with fewer than 1
// degree of freedom and for negative degrees of freedom that the kind uses.
// Where both apply (a negative statistic with such degrees of freedom), the
// result is NaN.
// At the ends of the range the limits are returned. An infinite statistic
// gives 0: t of either sign (also a finite t whose square overflows, beyond
// about 1.8e19), +infinity for chi-square and F, and the normal's tail at
// +-infinity. A statistic so close to 0 that the reciprocal of its F ratio
// overflows (F, or chi-square over df1, at or below 2^-128, about 2.9e-39; |t|
// up to about 5.4e-20) gives 1. -infinity for chi-square or F is a negative
// statistic and gives 1, and zero degrees of freedom give 1 at infinity too.
// So Spearman's t of perfectly monotonic data, which is infinite, has
// probability 0. The approximations themselves level off above 0 for huge
// finite statistics (Paulson's deviate tends to a finite value), so the 0 at
// infinity lies below the last finite values. A NaN statistic gives NaN.
float prob(int kind, float stat, int df1, int df2);

}  // namespace calver
