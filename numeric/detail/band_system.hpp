#pragma once
// A symmetric positive definite matrix of five diagonals, stored by rows of its
// lower band, with an in-place Cholesky decomposition and the two substitutions
// that solve A x = b with it. Used by the smoothing spline.

#include <vector>

namespace calver::detail {

class band_system {
  public:
    // m rows, every cell zero.
    explicit band_system(int m);

    int rows() const { return m_; }

    // Cell j (1 to 3) of row i (1 to m) stands for element (i, i - 3 + j): cell 3
    // is the diagonal, cells 2 and 1 the two elements to its left. The cells
    // that fall outside the matrix, (1, 1), (1, 2) and (2, 1), must hold zero.
    double& cell(int i, int j) { return cells_[3 * static_cast<std::size_t>(i - 1) + (j - 1)]; }
    double cell(int i, int j) const {
        return cells_[3 * static_cast<std::size_t>(i - 1) + (j - 1)];
    }

    // Overwrites the matrix with its Cholesky factor L (A = L L^T), cell for
    // cell, except that cell 3 receives the reciprocal of L's diagonal element.
    // Returns false, leaving the cells part factored, as soon as a pivot is lost:
    // adding 1 / (16 m) of it to the diagonal element no longer changes that
    // element. A NaN pivot passes.
    bool factor();

    // Solves A x = b with the factor in place; `b` (m values) ends holding x.
    void solve(double* b) const;

  private:
    int m_;
    std::vector<double> cells_;
};

}  // namespace calver::detail
