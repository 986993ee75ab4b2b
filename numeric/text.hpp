#pragma once
// Blank removal in fixed-length character buffers (no terminator).

namespace calver {

// Removes the blanks (code 32 only; a tab is an ordinary character) from
// positions 1 to n of `text`, closing the other characters up to the left in
// their order and filling the positions freed at the end with blanks. Positions
// after n are not touched; a count below 2 leaves the buffer unchanged.
void stringclean(char* text, int n);

}  // namespace calver
