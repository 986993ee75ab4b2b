#pragma once
// The pivot choice of qcksrt, kept apart so that its sequence and its bounds can
// be checked directly. Both are defined in sorting.cpp, so that the
// single-precision arithmetic of the pivot position is compiled once, with the
// library's floating-point settings.

namespace calver::detail {

// Linear congruential generator of pivot draws; every value is a whole number
// from 0 to 7874 and the sequence starts from 0 on every sort.
int next_pivot_draw(int g);

// Pivot position for the segment first..last (1 <= first <= last): first +
// length * (g / 7875), truncated, in single precision in this order. Far into a
// large array the rounding of the sum can land one past `last` (or, beyond 2^24
// positions, before `first`); such a position is taken as the nearest end of the
// segment.
int pivot_position(int first, int last, int g);

}  // namespace calver::detail
