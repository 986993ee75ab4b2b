#pragma once
// The values at a few ranks of an unsorted array without sorting it: a
// histogram of order-preserving integer keys finds the slice of the key range
// that holds each rank, and only that slice is sorted. Unlike a partition
// (std::nth_element), the counting takes no branch that depends on the data,
// which on the study's columns of a few thousand values is most of its cost.

#include <algorithm>
#include <cstdint>
#include <vector>

namespace calver::study {

class rank_selector {
    // Slices of the integer range counted at once: a range below it (three
    // decimals within about +-2) is counted value by value.
    static constexpr std::uint32_t kIntegerSlices = 4096;

  public:
    // Puts at each of the `count` positions `ranks` (from 0, ascending, below
    // n; equal ones allowed) the value an ascending sort of work[0..n) holds
    // there; the other positions keep values in no particular order. No value
    // may be NaN. Equal values may differ in the sign of a zero.
    void place(float* work, int n, const int* ranks, int count);

    // The values at each of the `count` positions `ranks` (as for place) of
    // an ascending sort of the `n` integers value(0) .. value(n-1), into
    // `chosen`. The values are read where they stand, so a column of a
    // record's rows needs no gathering; they must lie within 2^31 of each other.
    template <class Value>
    void select(Value value, int n, const int* ranks, int count, std::int32_t* chosen);

  private:
    // The values of `value` in slice `slice` (those whose offset from `low`,
    // shifted right by `shift`, is `slice`), sorted.
    template <class Value>
    void sorted_slice(Value value, int n, std::int32_t low, int shift, std::uint32_t slice);

    std::vector<std::int32_t> int_slice_;
    std::vector<std::uint32_t> keys_;
    std::vector<std::uint32_t> counts_;
    std::vector<float> slice_;
    std::vector<float> chosen_;
};

template <class Value>
void rank_selector::select(Value value, int n, const int* ranks, int count, std::int32_t* chosen) {
    if (n <= 0 || count <= 0) return;
    std::int32_t low = value(0), high = low;
    for (int i = 1; i < n; ++i) {
        const std::int32_t v = value(i);
        low = v < low ? v : low;
        high = v > high ? v : high;
    }
    const auto range = static_cast<std::uint32_t>(std::int64_t{high} - low);
    int shift = 0;
    while ((range >> shift) >= kIntegerSlices)
        ++shift;
    counts_.assign((range >> shift) + 1, 0);
    for (int i = 0; i < n; ++i)
        ++counts_[static_cast<std::uint32_t>(std::int64_t{value(i)} - low) >> shift];

    // With shift 0 a slice is one value: the counts alone give each rank.
    std::uint32_t slice = 0;
    std::int64_t start = 0;  // the rank of the slice's first value
    std::uint32_t sorted = ~0u;
    for (int r = 0; r < count; ++r) {
        while (start + counts_[slice] <= ranks[r])
            start += counts_[slice++];
        if (shift == 0) {
            chosen[r] = low + static_cast<std::int32_t>(slice);
            continue;
        }
        if (sorted != slice) sorted_slice(value, n, low, shift, sorted = slice);
        chosen[r] = int_slice_[static_cast<std::size_t>(ranks[r] - start)];
    }
}

template <class Value>
void rank_selector::sorted_slice(Value value, int n, std::int32_t low, int shift,
                                 std::uint32_t slice) {
    int_slice_.clear();
    for (int i = 0; i < n; ++i) {
        const std::int32_t v = value(i);
        if ((static_cast<std::uint32_t>(std::int64_t{v} - low) >> shift) == slice)
            int_slice_.push_back(v);
    }
    std::sort(int_slice_.begin(), int_slice_.end());
}

}  // namespace calver::study
