#pragma once
// In-place sorts of single-precision arrays. Positions count from 1: `x` points
// at the value in position 1 and the count `n` comes first.

namespace calver {

// Heapsort into ascending order. Equal values end where these exact steps put
// them (strict comparisons, values moved into the free position), which decides
// the order of equal values in every caller's output. Fewer than 2 values leave
// the array unchanged.
void sort(int n, float* x);

// Heapsort into descending order (largest first) that carries `y` along: the
// value of `y` that stood beside a key still stands beside it afterwards. Not
// stable. Fewer than 2 values leave both arrays unchanged.
void sort2(int n, float* x, float* y);

// Quicksort into ascending order with a pivot drawn from a small generator that
// restarts on every call, so the same input always takes the same steps.
// Segments of at most 7 values are finished by straight insertion.
void qcksrt(int n, float* x);

}  // namespace calver
