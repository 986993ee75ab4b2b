// Sorts a few values with the installed numerical library and prints them in
// order, one line, separated by blanks.

#include <cstdio>

#include "numeric/sorting.hpp"

int main() {
    float values[] = {3.5f, -1.25f, 2.0f, 0.5f, 2.0f};
    const int n = static_cast<int>(sizeof values / sizeof values[0]);
    calver::sort(n, values);
    for (int i = 0; i < n; ++i) {
        std::printf(i == 0 ? "%g" : " %g", static_cast<double>(values[i]));
    }
    std::printf("\n");
    return 0;
}
