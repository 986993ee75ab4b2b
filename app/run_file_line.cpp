#include "app/run_file_line.hpp"

#include "app/table_rows.hpp"
#include "textio/fields.hpp"
#include "textio/fixed_columns.hpp"
#include "textio/layout.hpp"
#include "textio/real_field.hpp"
#include "textio/run_end.hpp"
#include "textio/statements.hpp"
#include "textio/thousandths.hpp"

namespace calver::app {
namespace {

const textio::layout kRunFileLine("(i6,t29,i3,i6,t127,f7.3,f8.3,2f7.3,2f8.3)");

// Where the layout takes each field from: a column tab (0-based), or on from
// where the field before it ended.
constexpr std::size_t kOnFromBefore = static_cast<std::size_t>(-1);
struct field_place {
    std::size_t tab, width;
};
constexpr field_place kFieldPlaces[kRunFileFields] = {
    {0, kRecordColumns},
    {kModelColumn, kModelWidth},
    {kOnFromBefore, kFirstYearWidth},
    {kRunFileStatisticColumn[0], kRunFileStatisticWidth[0]},
    {kOnFromBefore, kRunFileStatisticWidth[1]},
    {kOnFromBefore, kRunFileStatisticWidth[2]},
    {kOnFromBefore, kRunFileStatisticWidth[3]},
    {kOnFromBefore, kRunFileStatisticWidth[4]},
    {kOnFromBefore, kRunFileStatisticWidth[5]},
};

// The places above are those of the column constants, which the fast read
// uses: the fields after a tab follow one another without a gap, the last
// ending at kRunFileColumns, and the statistics carry their names.
constexpr bool places_match_the_columns() {
    if (kFirstYearColumn != kModelColumn + kModelWidth) return false;
    for (int s = 1; s < kStatistics; ++s) {
        if (kRunFileStatisticColumn[s] !=
            kRunFileStatisticColumn[s - 1] + kRunFileStatisticWidth[s - 1]) {
            return false;
        }
    }
    for (int s = 0; s < kStatistics; ++s) {
        if (kRunFileFieldNames[static_cast<std::size_t>(3 + s)] !=
            kStatisticNames[static_cast<std::size_t>(s)]) {
            return false;
        }
    }
    return kRunFileStatisticColumn[kStatistics - 1] + kRunFileStatisticWidth[kStatistics - 1] ==
           kRunFileColumns;
}
static_assert(places_match_the_columns());

}  // namespace

bool read_run_file_line(std::string_view line, run_file_fields& f, statistic_reading reading) {
    if (!textio::comma_free(line, kRunFileColumns)) {
        // The layout's only failure on a line of one record is a field that
        // does not convert.
        try {
            textio::read_layout_internal(line, kRunFileLine, f.gpt, f.mod, f.ifyr, f.value[0],
                                         f.value[1], f.value[2], f.value[3], f.value[4],
                                         f.value[5]);
        } catch (const textio::run_failure&) {
            return false;
        }
        for (bool& exact : f.exact)
            exact = false;
        return true;
    }
    if (!textio::parse_integer_field(textio::column_field(line, 0, kRecordColumns), f.gpt) ||
        !textio::parse_integer_field(textio::column_field(line, kModelColumn, kModelWidth),
                                     f.mod) ||
        !textio::parse_integer_field(textio::column_field(line, kFirstYearColumn, kFirstYearWidth),
                                     f.ifyr)) {
        return false;
    }
    for (int s = 0; s < kStatistics; ++s) {
        const std::string_view text =
            textio::column_field(line, kRunFileStatisticColumn[s], kRunFileStatisticWidth[s]);
        f.exact[s] = reading == statistic_reading::thousandths_where_exact &&
                     textio::read_thousandths(text, f.thousandths[s]) &&
                     fits_table(f.thousandths[s]);
        if (!f.exact[s] && !textio::parse_real_field(text, 3, f.value[s])) return false;
    }
    return true;
}

bool ends_inside_a_field(std::string_view line, cut_field& cut) {
    // A comma only ever moves the fields after it to the left, so a line that
    // reaches the last column holds every field whole: every line of a sound
    // file is settled here, whichever way its statistics are read.
    if (line.size() >= kRunFileColumns) return false;
    std::size_t position = 0;
    for (int f = 0; f < kRunFileFields; ++f) {
        const field_place& place = kFieldPlaces[f];
        if (place.tab != kOnFromBefore) position = place.tab;
        const std::string_view taken =
            position < line.size() ? line.substr(position, place.width) : std::string_view();
        if (const std::size_t comma = taken.find(','); comma != std::string_view::npos) {
            position += comma + 1;
        } else if (taken.size() < place.width) {
            cut = {f, position + 1, position + place.width};
            return true;
        } else {
            position += place.width;
        }
    }
    return false;
}

block_line read_block_line(std::string_view line, std::int32_t record, run_file_fields& fields,
                           statistic_reading reading) {
    if (!read_run_file_line(line, fields, reading)) return block_line::illegal;
    if (fields.gpt != record) return block_line::next_record;
    if (cut_field cut; ends_inside_a_field(line, cut)) return block_line::cut_short;
    if (fields.mod > kMaxModels) return block_line::model_above_limit;
    return block_line::row;
}

void note_first_too_wide(const run_file_fields& fields, int file, std::int64_t line,
                         value_too_wide& first) {
    if (first.found) return;
    for (int s = 0; s < kStatistics; ++s) {
        if (!fields.exact[s] && !shows_in_table(fields.value[s])) {
            first = {true, file, line, s, fields.value[s]};
            return;
        }
    }
}

bool read_record_number(std::string_view line, std::int32_t& gpt) {
    // Every line of a scan comes here: the usual shape is read word-wide.
    if (line.size() >= kRecordColumns && read_usual_record_number(line.data(), gpt)) return true;
    return textio::parse_integer_columns(line, kRecordColumns, gpt);
}

}  // namespace calver::app
