#pragma once
// A line of a run file: where its fields stand and how they are read. The
// interactive run and the whole-study program both read run-file lines here
// and nowhere else, as the layout "(i6,t29,i3,i6,t127,f7.3,f8.3,2f7.3,2f8.3)"
// reads them: the record number in columns 1-6, the model in 29-31, its first
// year in 32-37, and the six statistics from column 127 on.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/run_state.hpp"
#include "app/statistics.hpp"

namespace calver::app {

// Columns 1 to 6 hold the record number: all that a scan for a record reads.
inline constexpr std::size_t kRecordColumns = 6;

// The model number in columns 29-31 and its first year in 32-37 (0-based
// positions here).
inline constexpr std::size_t kModelColumn = 28, kModelWidth = 3;
inline constexpr std::size_t kFirstYearColumn = 31, kFirstYearWidth = 6;

// Columns of the statistics' fields, 0-based, and the last column the layout reads.
inline constexpr std::size_t kRunFileStatisticColumn[kStatistics] = {126, 133, 141, 148, 155, 163};
inline constexpr std::size_t kRunFileStatisticWidth[kStatistics] = {7, 8, 7, 7, 8, 8};
inline constexpr std::size_t kRunFileColumns = 171;

// The fields of one run-file line.
struct run_file_fields {
    std::int32_t gpt = 0, mod = 0, ifyr = 0;
    float value[kStatistics] = {};
    // Only when read with thousandths: statistic s was a plain decimal of at
    // most three decimals that the tables show as it is, held in
    // `thousandths[s]` (and `value[s]` left unset).
    bool exact[kStatistics] = {};
    std::int64_t thousandths[kStatistics] = {};
};

enum class statistic_reading { values, thousandths_where_exact };

// Reads `line` (as cooked: tabs expanded) into `fields`; false when a field
// does not convert, where the layout's read fails with an illegal character.
// A comma ends a field early and moves the ones after it: the statement itself
// reads such a line, and every statistic goes to `value`.
bool read_run_file_line(std::string_view line, run_file_fields& fields,
                        statistic_reading reading = statistic_reading::values);

// Whether the record number in the first six columns of `line` reads, into `gpt`.
bool read_record_number(std::string_view line, std::int32_t& gpt);

// What a line read while copying a record's block is.
enum class block_line {
    row,                // a row of the block
    next_record,        // the line after the block: another record's
    illegal,            // a field does not convert
    model_above_limit,  // a row whose model number is above kMaxModels
};

// Reads a line met in the block of `record` into `fields` and tells what it is.
block_line read_block_line(std::string_view line, std::int32_t record, run_file_fields& fields,
                           statistic_reading reading = statistic_reading::values);

// Keeps in `first`, unless it holds one already, the first value of the row
// read from line `line` of run file `file` that the tables' 8 columns cannot
// show (they show asterisks).
void note_first_too_wide(const run_file_fields& fields, int file, std::int64_t line,
                         value_too_wide& first);

}  // namespace calver::app
