#pragma once
// In-place sorts of single-precision arrays. Positions count from 1: `x` points
// at the value in position 1 and the count `n` comes first.

namespace calver {

// Heapsort into ascending order. Equal values end where these exact steps put
// them (strict comparisons, values moved into the free position), which decides
// the order of equal values in every caller's output.
void sort(int n, float* x);

}  // namespace calver
