#pragma once
// The real field fW.D: a 32-bit float written into W columns with D decimals, and
// read back from W columns. The digits come from a scaled double developed by
// truncation and rounded half up on the digit string, so some exact halves round
// down (100.0625 in f8.3 shows 100.062, while 10.0625 shows 10.063); files
// downstream depend on exactly these digits.

#include <string_view>

namespace calver::textio {

// Writes exactly `width` characters at `out`.
void format_real(float value, int width, int decimals, char* out);

// Converts the characters of a real field (blanks ignored, implied decimals when
// the field has no point). Returns false for a character that does not belong.
bool parse_real_field(std::string_view field, int decimals, float& value);

}  // namespace calver::textio
