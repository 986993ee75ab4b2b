#pragma once
// Invariants of the integer and real fields, shared by the fuzz targets. Each
// check aborts with a message when the field functions break it, so that the
// fuzzer saves the input.

#include <cstdint>
#include <string_view>

namespace calver::fuzz {

// Aborts when `condition` is false, naming the broken invariant and the text.
void require(bool condition, const char* invariant, std::string_view text = {});

// `text` is what format_integer wrote for `value` in `text.size()` columns:
// right-justified digits that read back as `value`, or asterisks exactly when
// the digits do not fit.
void check_integer_output(std::int32_t value, std::string_view text);

// `text` is what format_real wrote for `value` with `decimals`: exactly
// `text.size()` characters forming blanks, an optional minus, and either INF,
// NaN or digits with a point and `decimals` decimals, showing `value` to within
// the field's rounding; asterisks only when the value cannot fit.
void check_real_output(float value, int decimals, std::string_view text);

// Formats `value` in fW.D and checks the result (allocating exactly W
// characters, so a write past the field is caught).
void check_format_real(float value, int width, int decimals);

// A field of the program's files (f7.3, f8.3): unless the text is asterisks,
// reading it back and writing again gives the same text.
void check_real_round_trip(float value, int width, int decimals);

// An integer written with room for every digit reads back to itself; written
// in `width` columns it passes check_integer_output.
void check_integer_round_trip(std::int32_t value, int width);

}  // namespace calver::fuzz
