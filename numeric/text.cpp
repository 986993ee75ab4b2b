#include "numeric/text.hpp"

namespace calver {

void stringclean(char* text, int n) {
    if (n < 2) return;
    auto c = [text](int k) -> char& { return text[k - 1]; };  // positions 1 to n
    // Removing one blank at a time and blanking the freed last position comes
    // down to one stable pass: keep the non-blanks in order, then blanks.
    int kept = 0;
    for (int i = 1; i <= n; ++i) {
        if (c(i) != ' ') c(++kept) = c(i);
    }
    for (int i = kept + 1; i <= n; ++i) {
        c(i) = ' ';
    }
}

}  // namespace calver
