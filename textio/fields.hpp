#pragma once
// Integer fields (iW) on output and input. Text fields are plain copies and live
// with the statements; real fields have their own header (real_field.hpp).

#include <cstdint>
#include <string_view>

namespace calver::textio {

// Writes `value` right-justified into exactly `width` characters at `out`, or
// `width` asterisks when its digits (with a leading minus) do not fit.
void format_integer(std::int32_t value, int width, char* out);

// Converts the characters of an integer field: blanks anywhere are ignored, an
// empty field is 0, then an optional sign and decimal digits only. Returns false
// for any other character and for a value outside the 32-bit range.
bool parse_integer_field(std::string_view field, std::int32_t& value);

// Reads an iW field from the first `width` columns of a record exactly as the
// layout "(iW)" reads it from that record (a comma ends the field early, columns
// past the end are blanks), without the cost of a whole input statement: the
// record scan calls this once per line of multi-gigabyte files.
bool parse_integer_columns(std::string_view record, int width, std::int32_t& value);

}  // namespace calver::textio
