#pragma once
// The pivot choice of qcksrt, kept apart so that its sequence and its bounds can
// be checked directly.

namespace calver::detail {

// Linear congruential generator of pivot draws; every value is a whole number
// from 0 to 7874 and the sequence starts from 0 on every sort.
inline int next_pivot_draw(int g) {
    return (211 * g + 1663) % 7875;
}

// Pivot position for the segment first..last: first + length * (g / 7875),
// truncated, in single precision in this order. Far into a large array the
// rounding of the sum can land one past `last` (or, beyond 2^24 positions,
// before `first`); such a position is taken as the nearest end of the segment.
inline int pivot_position(int first, int last, int g) {
    constexpr float kScale = 1.0f / 7875.0f;
    const float fraction = static_cast<float>(g) * kScale;
    const float offset = fraction * static_cast<float>(last - first + 1);
    const int q = static_cast<int>(offset + static_cast<float>(first));
    if (q > last) return last;
    if (q < first) return first;
    return q;
}

}  // namespace calver::detail
