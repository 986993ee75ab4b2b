// Writes a few integers into fixed-width fields with the installed text layer
// and prints each field between brackets, one a line.

#include <cstdint>
#include <cstdio>

#include "textio/fields.hpp"

namespace {

void show(std::int32_t value, int width) {
    char field[16];
    calver::textio::format_integer(value, width, field);
    std::printf("[%.*s]\n", width, field);
}

}  // namespace

int main() {
    show(42, 6);
    show(-1234, 5);
    show(-1234, 4);  // does not fit: asterisks
    return 0;
}
