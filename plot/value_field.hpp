#pragma once
// A statistic's value as the summary file and study_summary.csv show it: a
// decimal such as 0.385 or -100.000, INF, -INF or NaN for what the
// percentiles gave, or asterisks where a value did not fit its 8 columns.
// And a record's place, as lon and lat fields.

#include <string>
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

// A record's place as the study's CSV files give it.
struct place_degrees {
    double lon = 0.0;  // -180 to 180: a longitude above 180 less a turn
    double lat = 0.0;
    double lon_given = 0.0;  // as the file gives it (0..360 kept)
};

// Reads a place from its lon and lat fields, each a number as strtod takes
// the whole field, lon within -180..360 and lat within -90..90. Throws
// a plot_failure naming `file` and `line` for the first field that is not.
place_degrees read_place(const std::string& lon, const std::string& lat, const std::string& file,
                         long line);

}  // namespace calver::plot
