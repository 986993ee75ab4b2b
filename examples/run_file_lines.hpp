#pragma once
// The lines of a run statistics file, in the fixed columns the summary program reads:
//
//   columns   1-6    record number (GPT)             i6
//   columns   7-28   site, method, replicate, predictors (not read)
//   columns  29-31   model number (MOD)              i3
//   columns  32-37   the model's first year (IFYR)   i6
//   columns  38-126  periods and regression diagnostics (not read)
//   columns 127-171  CRSQ f7.3, CVRE f8.3, VRSQ f7.3, VRRQ f7.3, VRE f8.3, VCE f8.3
//   columns 172-175  predictor lag (not read)
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "example_values.hpp"

namespace calver::examples {

inline constexpr std::size_t run_line_length = 175;  // without the line feed
inline constexpr int last_year = 2000;
inline constexpr int first_instrumental_year = 1931;

// Column ranges (1-based) that the generator fills in again for every copy of a line.
inline constexpr std::size_t record_column = 1, record_width = 6;
inline constexpr std::size_t replicate_column = 16, replicate_width = 7;
inline constexpr std::size_t first_year_column = 32, first_year_width = 6;

// Everything on one line that is not the record number.
struct run_line {
    int replicate;
    int predictors;
    int model;
    int first_year;
    int calibration_end;  // calibration 1931 up to here, verification after it to 2000
    int adjusted_rsq;     // the diagnostics below are in thousandths, like the statistics
    int standard_error;
    int durbin_watson;
    int f_ratio;
    int sign_test;
    int product_means;
    replicate_statistics stats;
    int lag;
};

inline run_line draw_run_line(value_source& source, int replicate, int model, int first_year,
                              int predictors, double skill) {
    run_line line{};
    line.replicate = replicate;
    line.predictors = predictors;
    line.model = model;
    line.first_year = first_year;
    line.calibration_end = source.integer(1950, 1980);
    line.stats = draw_statistics(source, skill);
    line.adjusted_rsq = std::max(0, line.stats.crsq - 10 * predictors / 4);
    line.standard_error = thousandths(source.normal(0.62, 0.05), 0.0, 9.0);
    line.durbin_watson = thousandths(source.normal(1.95, 0.18), 0.0, 4.0);
    line.f_ratio = thousandths(source.normal(14.0 + 30.0 * skill, 4.0), 0.0, 999.0);
    line.sign_test = thousandths(source.uniform() * 0.2, 0.0, 1.0);
    line.product_means = thousandths(source.normal(2.6, 0.6), -99.0, 99.0);
    line.lag = source.integer(0, 2);
    return line;
}

inline double as_value(int thousandths_value) {
    return thousandths_value / 1000.0;
}

// The line's text with its record number, without the line feed.
inline std::string format_run_line(int record, const run_line& l) {
    char text[run_line_length + 64];
    const int written =
        std::snprintf(text, sizeof text,
                      "%6d VRLK PCR%7d NP%2d %3d%6d%6d%6d%6d%6d%6d%5d%9.3f%9.3f%9.3f%9.3f%9.3f%9.3f"
                      "%7.3f%8.3f%7.3f%7.3f%8.3f%8.3f%4d",
                      record, l.replicate, l.predictors, l.model, l.first_year, last_year,
                      first_instrumental_year, l.calibration_end, l.calibration_end + 1, last_year,
                      l.calibration_end - first_instrumental_year + 1, as_value(l.adjusted_rsq),
                      as_value(l.standard_error), as_value(l.durbin_watson), as_value(l.f_ratio),
                      as_value(l.sign_test), as_value(l.product_means), as_value(l.stats.crsq),
                      as_value(l.stats.cvre), as_value(l.stats.vrsq), as_value(l.stats.vrrq),
                      as_value(l.stats.vre), as_value(l.stats.vce), l.lag);
    // A field that overflowed would shift every column after it.
    if (written != static_cast<int>(run_line_length)) {
        throw std::logic_error("run file line of " + std::to_string(written) + " characters");
    }
    return std::string(text, run_line_length);
}

// The header line, each heading right-aligned over its column.
inline std::string run_file_header() {
    char text[run_line_length + 64];
    const int written = std::snprintf(
        text, sizeof text,
        "%6s %-4s %-3s%7s%5s %3s%6s%6s%6s%6s%6s%6s%5s%9s%9s%9s%9s%9s%9s%7s%8s%7s%7s%8s%8s%4s",
        "GPT", "SITE", "MTH", "REP", "NP", "MOD", "IFYR", "ILYR", "CAL1", "CAL2", "VER1", "VER2",
        "NCAL", "ADJRSQ", "STDERR", "DW", "FRATIO", "SIGNP", "PMT", "CRSQ", "CVRE", "VRSQ", "VRRQ",
        "VRE", "VCE", "LAG");
    if (written != static_cast<int>(run_line_length)) {
        throw std::logic_error("run file header of " + std::to_string(written) + " characters");
    }
    return std::string(text, run_line_length);
}

// Writes `value` right-aligned into `width` characters at `field`, as "%*d" would, for the
// fields that change between copies of an otherwise identical line. The value must fit.
inline void put_right_aligned(char* field, std::size_t width, int value) {
    std::size_t position = width;
    do {
        field[--position] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0 && position > 0);
    while (position > 0)
        field[--position] = ' ';
}

}  // namespace calver::examples
