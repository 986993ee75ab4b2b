#pragma once
// Reading a numeric field as a whole number of thousandths, past the general
// real-field reading: for fields of three decimals that a program reads by
// the million and keeps only as they print in an f8.3 field.

#include <cstdint>
#include <string_view>

namespace calver::textio {

// Reads a field of blanks, a sign, digits with at most three after a point
// (three implied without one) and blanks as a whole number of thousandths; a
// field of blanks reads as 0. False for every other shape, which the general
// reading (parse_real_field) must take.
bool read_thousandths(std::string_view field, std::int64_t& m);

// The value of m thousandths as parse_real_field reads its text with three
// decimals.
inline float thousandths_value(std::int64_t m) {
    return static_cast<float>(static_cast<double>(m) / 1000.0);
}

}  // namespace calver::textio
