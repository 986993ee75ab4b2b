#pragma once
// The values at a few ranks of an unsorted array without sorting it: a
// histogram of order-preserving integer keys finds the slice of the key range
// that holds each rank, and only that slice is sorted. Unlike a partition
// (std::nth_element), the counting takes no branch that depends on the data,
// which on the study's columns of a few thousand values is most of its cost.

#include <cstdint>
#include <vector>

namespace calver::study {

class rank_selector {
  public:
    // Puts at each of the `count` positions `ranks` (from 0, ascending, below
    // n; equal ones allowed) the value an ascending sort of work[0..n) holds
    // there; the other positions keep values in no particular order. No value
    // may be NaN. Equal values may differ in the sign of a zero.
    void place(float* work, int n, const int* ranks, int count);

  private:
    std::vector<std::uint32_t> keys_;
    std::vector<std::uint32_t> counts_;
    std::vector<float> slice_;
    std::vector<float> chosen_;
};

}  // namespace calver::study
