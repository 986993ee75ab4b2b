#include "study/read/rank_select.hpp"

#include <algorithm>
#include <bit>

namespace calver::study {
namespace {

constexpr int kBucketBits = 11;  // 2048 slices: a few values in each

// An integer whose order is that of the values (-0 just below +0).
std::uint32_t order_key(float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    return (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
}

}  // namespace

void rank_selector::place(float* work, int n, const int* ranks, int count) {
    if (n <= 0 || count <= 0) return;
    const auto size = static_cast<std::size_t>(n);
    keys_.resize(size);
    std::uint32_t low = 0xFFFFFFFFu, high = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint32_t key = order_key(work[i]);
        keys_[i] = key;
        low = std::min(low, key);
        high = std::max(high, key);
    }
    if (low == high) return;  // one value everywhere: every rank holds it already

    const std::uint32_t range = high - low;
    const int shift = std::max(0, static_cast<int>(std::bit_width(range)) - kBucketBits);
    counts_.assign((range >> shift) + 1, 0);
    for (std::size_t i = 0; i < size; ++i)
        ++counts_[(keys_[i] - low) >> shift];

    // Each rank's slice, walked in rank order; a slice is gathered and sorted
    // once for every rank in it.
    chosen_.resize(static_cast<std::size_t>(count));
    std::uint32_t slice = 0;
    std::int64_t start = 0;  // the rank of the slice's first value
    for (int r = 0; r < count;) {
        while (start + counts_[slice] <= ranks[r])
            start += counts_[slice++];
        slice_.clear();
        for (std::size_t i = 0; i < size; ++i)
            if (((keys_[i] - low) >> shift) == slice) slice_.push_back(work[i]);
        std::sort(slice_.begin(), slice_.end());
        const std::int64_t end = start + counts_[slice];
        for (; r < count && ranks[r] < end; ++r)
            chosen_[static_cast<std::size_t>(r)] =
                slice_[static_cast<std::size_t>(ranks[r] - start)];
    }
    for (int r = 0; r < count; ++r)
        work[ranks[r]] = chosen_[static_cast<std::size_t>(r)];
}

}  // namespace calver::study
