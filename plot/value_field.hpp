#pragma once
// A statistic's value as the summary file and study_summary.csv show it: a
// decimal such as 0.385 or -100.000, INF, -INF or NaN for what the
// percentiles gave, or asterisks where a value did not fit its 8 columns.

#include <string_view>

namespace calver::plot {

enum class value_status {
    number,    // `value` holds it; an infinity or NaN is a number here too
    too_wide,  // asterisks: the value exists, its digits were never written
    not_a_value,
};

struct value_field {
    value_status status = value_status::not_a_value;
    float value = 0.0f;
};

// Reads `text` with blanks around it. Only what the programs write is taken:
// an optional sign, digits with at most one point (at least one digit), INF or
// NaN (any case, optionally signed), or nothing but asterisks. A blank field,
// exponents and anything else are not values.
value_field read_value(std::string_view text);

// A whole number in `text` (blanks around it allowed): an optional minus sign
// and digits, within the range of int.
bool read_whole_number(std::string_view text, int& number);

}  // namespace calver::plot
