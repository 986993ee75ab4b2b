#include "numeric/sorting.hpp"

namespace calver {

void sort(int n, float* values) {
    if (n < 2) return;
    auto x = [values](int k) -> float& { return values[k - 1]; };  // positions 1 to n
    int l = n / 2 + 1;
    int r = n;
    for (;;) {
        float v;
        if (l > 1) {
            --l;
            v = x(l);
        } else {
            v = x(r);
            x(r) = x(1);
            --r;
            if (r == 1) {
                x(1) = v;
                return;
            }
        }
        int i = l;
        int j = 2 * l;
        while (j <= r) {
            if (j < r && x(j) < x(j + 1)) ++j;
            if (v < x(j)) {
                x(i) = x(j);
                i = j;
                j = 2 * j;
            } else {
                break;
            }
        }
        x(i) = v;
    }
}

}  // namespace calver
