#pragma once
// A line of a run file: where its fields stand and how they are read. The
// interactive run and the whole-study program both read run-file lines here
// and nowhere else, as the layout "(i6,t29,i3,i6,t127,f7.3,f8.3,2f7.3,2f8.3)"
// reads them: the record number in columns 1-6, the model in 29-31, its first
// year in 32-37, and the six statistics from column 127 on.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "app/detail/digit_lanes.hpp"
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

// The nine fields of a line in the order the layout takes them: the record
// number, the model, its first year, then the six statistics.
inline constexpr int kRunFileFields = 3 + kStatistics;
inline constexpr std::array<std::string_view, kRunFileFields> kRunFileFieldNames = {
    "GPT", "MOD", "IFYR", "CRSQ", "CVRE", "VRSQ", "VRRQ", "VRE", "VCE"};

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

// Columns 1 to 6 at `p` (six bytes readable) in the usual shape, blanks and
// then digits only, or blanks alone, read as read_record_number reads them;
// false for every other shape, which says nothing about the columns.
[[gnu::always_inline]] inline bool read_usual_record_number(const char* p, std::int32_t& gpt) {
    if constexpr (!detail::kLanesInColumnOrder) return false;
    // Loaded in two parts, in registers: six bytes copied into a word in
    // memory would be read back before the copy could be forwarded.
    static_assert(kRecordColumns == 6);
    std::uint32_t low;
    std::uint16_t high;
    std::memcpy(&low, p, sizeof low);
    std::memcpy(&high, p + sizeof low, sizeof high);
    const detail::word x = low | (detail::word{high} << 32);
    constexpr int kBlankBits = 8 * (sizeof x - kRecordColumns);
    return detail::integer_lanes((x << kBlankBits) | (detail::kBlanks >> (8 * kRecordColumns)),
                                 gpt);
}

// A field that a line ends inside or before: its place among the nine, and
// the columns (from 1) the layout would take it from had the line gone on.
struct cut_field {
    int field = 0;
    std::size_t first_column = 0, last_column = 0;
};

// Whether `line` (as cooked) ends before the layout has taken each of its nine
// fields whole, and if so the first field it ends inside or before, in `cut`.
// The layout takes a field's W columns, or fewer where a comma among them
// closes it early; a field that gets fewer columns from the line with no
// comma among them is cut. A line ending exactly at a field's last column
// holds that field whole and is cut before the next one; only a line that
// reaches VCE's last column (171 when no comma moved it) holds them all.
bool ends_inside_a_field(std::string_view line, cut_field& cut);

// What a line read while copying a record's block is.
enum class block_line {
    row,                // a row of the block
    next_record,        // the line after the block: another record's
    illegal,            // a field does not convert
    cut_short,          // a row that ends inside one of its fields (ends_inside_a_field)
    model_above_limit,  // a row whose model number is above kMaxModels
};

// Reads a line met in the block of `record` into `fields` and tells what it is.
// A line whose record number is the record's is a row, and a row must hold
// every field whole: read as padded with blanks, a row cut short (a run file
// not written to its end) would give zeros or a shorter number without a word.
// It fails where an illegal character in it would, before its model number is
// looked at; a character that does not belong still wins, as the first problem
// met, since it stands before the line's end. The line that ends the block is
// another record's whatever its length: only rows are checked for a cut.
//
// A line too short to hold columns 1-6 is judged by what its columns read as,
// the missing ones blank, as the scan for the record reads them: when that is
// the record, the scan would have taken it for the record's line, so it is a
// row cut inside GPT; otherwise (an empty line, or one cut from a
// right-justified record number, which loses its last digits) it ends the
// block like any other record's line.
block_line read_block_line(std::string_view line, std::int32_t record, run_file_fields& fields,
                           statistic_reading reading = statistic_reading::values);

// Keeps in `first`, unless it holds one already, the first value of the row
// read from line `line` of run file `file` that the tables' 8 columns cannot
// show (they show asterisks).
void note_first_too_wide(const run_file_fields& fields, int file, std::int64_t line,
                         value_too_wide& first);

}  // namespace calver::app
