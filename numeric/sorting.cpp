#include "numeric/sorting.hpp"

#include <array>
#include <cstdint>

#include "numeric/detail/quicksort_pivot.hpp"

namespace calver {

// The heap positions i and j are 64-bit: j doubles past n before a sift ends,
// which leaves the range of int once n passes 2^30.

void sort(int n, float* values) {
    if (n < 2) return;
    auto x = [values](std::int64_t k) -> float& { return values[k - 1]; };  // positions 1 to n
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
        std::int64_t i = l;
        std::int64_t j = 2 * i;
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

void sort2(int n, float* keys, float* companions) {
    if (n < 2) return;
    auto x = [keys](std::int64_t k) -> float& { return keys[k - 1]; };  // positions 1 to n
    auto y = [companions](std::int64_t k) -> float& { return companions[k - 1]; };
    // The heap keeps its smallest key on top, so selection leaves the keys in
    // descending order; the companion moves wherever its key moves.
    int l = n / 2 + 1;
    int r = n;
    for (;;) {
        float v;
        float w;
        if (l > 1) {
            --l;
            v = x(l);
            w = y(l);
        } else {
            v = x(r);
            w = y(r);
            x(r) = x(1);
            y(r) = y(1);
            --r;
            if (r == 1) {
                x(1) = v;
                y(1) = w;
                return;
            }
        }
        std::int64_t i = l;
        std::int64_t j = 2 * i;
        while (j <= r) {
            if (j < r && x(j + 1) < x(j)) ++j;
            if (x(j) < v) {
                x(i) = x(j);
                y(i) = y(j);
                i = j;
                j = 2 * j;
            } else {
                break;
            }
        }
        x(i) = v;
        y(i) = w;
    }
}

namespace {

// Segments with last - first below this are finished by straight insertion.
constexpr int kInsertionSpan = 7;

// Positions in the quicksort are 64-bit: the scans and loops step one past the
// last position, and the right side of a pivot at position n starts at n + 1,
// neither of which fits in an int when n is INT_MAX.
using position = std::int64_t;

// Straight insertion of first..last. The scan runs down to position 1, not to
// `first`: everything before a segment is no greater than anything in it, so
// the scan stops inside the segment anyway.
void insert_segment(float* values, position first, position last) {
    auto x = [values](position k) -> float& { return values[k - 1]; };
    for (position j = first + 1; j <= last; ++j) {
        const float v = x(j);
        position i = j - 1;
        for (; i >= 1; --i) {
            if (x(i) <= v) break;
            x(i + 1) = x(i);
        }
        x(i + 1) = v;
    }
}

// Moves the pivot x(q) of first..last to its final place and returns that
// position. Values equal to the pivot stop both scans, so a run of equal values
// splits in the middle. The scans are bounded by the array, not the segment.
position partition(float* values, position n, position first, position last, position q) {
    auto x = [values](position k) -> float& { return values[k - 1]; };
    const float p = x(q);
    x(q) = x(first);
    position i = first;
    position j = last;
    for (;;) {
        while (j > 0 && x(j) > p) {
            --j;
        }
        if (j <= i) {
            x(i) = p;
            return i;
        }
        x(i) = x(j);
        ++i;
        while (i <= n && x(i) < p) {
            ++i;
        }
        if (j <= i) {
            x(j) = p;
            return j;
        }
        x(j) = x(i);
        --j;
    }
}

}  // namespace

namespace detail {

int next_pivot_draw(int g) {
    return (211 * g + 1663) % 7875;
}

int pivot_position(int first, int last, int g) {
    constexpr float kScale = 1.0f / 7875.0f;
    const float fraction = static_cast<float>(g) * kScale;
    const float offset = fraction * static_cast<float>(last - first + 1);
    const float sum = offset + static_cast<float>(first);
    // Near INT_MAX the sum rounds to 2^31, which no int holds; it lies past
    // `last` in any case.
    if (sum >= 2147483648.0f) return last;
    const int q = static_cast<int>(sum);
    if (q > last) return last;
    if (q < first) return first;
    return q;
}

}  // namespace detail

void qcksrt(int n, float* values) {
    // Pending segments as (first, last) pairs. The shorter side is always sorted
    // first, so at most log2(n) pairs wait here.
    std::array<position, 10000> stack;
    int top = 0;
    position first = 1;
    position last = n;
    int g = 0;
    for (;;) {
        if (last - first < kInsertionSpan) {
            insert_segment(values, first, last);
            if (top == 0) return;
            last = stack[--top];
            first = stack[--top];
            continue;
        }
        g = detail::next_pivot_draw(g);
        // A segment that is partitioned lies within 1..n, so both ends fit in an int.
        const position q =
            detail::pivot_position(static_cast<int>(first), static_cast<int>(last), g);
        const position i = partition(values, n, first, last, q);
        if (i - first > last - i) {
            stack[top++] = first;
            stack[top++] = i - 1;
            first = i + 1;
        } else {
            stack[top++] = i + 1;
            stack[top++] = last;
            last = i - 1;
        }
    }
}

}  // namespace calver
