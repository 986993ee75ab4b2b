#include "app/failures.hpp"
#include "app/hints.hpp"
#include "app/layouts.hpp"
#include "app/phases.hpp"
#include "app/statistics.hpp"
#include "app/table_rows.hpp"
#include "textio/fields.hpp"
#include "textio/fixed_columns.hpp"
#include "textio/real_field.hpp"
#include "textio/run_end.hpp"
#include "textio/statements.hpp"
#include "textio/units.hpp"

namespace calver::app {
namespace {

using textio::layout;

const layout kExtractionRow("(t13,i7,6f8.3)");
// The first pass converts every field of every row, so a field that does not
// convert ends the run there. The table is this run's own output and holds no
// commas, so every field stands in its columns; the later passes read only the
// year and their own statistic, with the same values and a sixth of the work.
const layout kYearAndStatistic[kStatistics] = {
    layout("(t13,i7,f8.3)"),     layout("(t13,i7,t28,f8.3)"), layout("(t13,i7,t36,f8.3)"),
    layout("(t13,i7,t44,f8.3)"), layout("(t13,i7,t52,f8.3)"), layout("(t13,i7,t60,f8.3)"),
};

// One group of extraction rows: row j is model j, whatever its MOD field says.
struct group_values {
    float stats[kMaxModels][kStatistics];
};

// Reads the next extraction-table row: its year and statistic `statistic`
// (from 0), and in the first pass (statistic 0) all six, so that any field
// that does not convert ends the run there. False at the table's end. The
// table is this run's own output, but the rows are read as a statement would
// read them: in fixed columns unless a comma stands among them.
bool read_row(textio::run_context& run, int statistic, std::int32_t& year, float* values) {
    const bool first_pass = statistic == 0;
    std::string_view record;
    if (!textio::read_record(run, kTableUnit, record, true)) return false;
    if (!textio::comma_free(record, kExtractionRowLength)) {
        if (first_pass) {
            textio::read_layout_record(record, kTableUnit, kExtractionRow, year, values[0],
                                       values[1], values[2], values[3], values[4], values[5]);
        } else {
            textio::read_layout_record(record, kTableUnit, kYearAndStatistic[statistic], year,
                                       values[statistic]);
        }
        return true;
    }
    bool read =
        textio::parse_integer_field(textio::column_field(record, kExtractionYearColumn, 7), year);
    const int first = first_pass ? 0 : statistic;
    const int last = first_pass ? kStatistics - 1 : statistic;
    for (int s = first; read && s <= last; ++s) {
        read = textio::parse_real_field(
            textio::column_field(record, kExtractionValueColumn + 8 * static_cast<std::size_t>(s),
                                 8),
            3, values[s]);
    }
    if (!read) textio::io_failure(textio::failure_cause::illegal_character, "READ", kTableUnit);
    return true;
}

// Reads one group of nmods rows into `group` and the years. False when the
// table ends inside the group or before it.
bool read_group(textio::run_context& run, int statistic, model_years& years, group_values& group) {
    for (int j = 0; j < years.nmods; ++j) {
        if (!read_row(run, statistic, years.iyr[j], group.stats[j])) return false;
    }
    return true;
}

void write_table(textio::run_context& run, int statistic, model_years& years,
                 const std::string& too_wide_hint) {
    open_statistic_table(run, statistic);

    line_buffer line;
    textio::blank(line);
    textio::read_layout(run, kTableUnit, whole_line_layout(), false, line);  // header, ignored
    group_values group;
    std::string text;  // one row of the table
    int irow = 1;
    // A value that the table shows as asterisks fails its first read.
    const auto next_group = [&] {
        return textio::with_hint([&] { return read_group(run, statistic, years, group); },
                                 [&](const textio::run_failure& failure) {
                                     return failure.unit() == kTableUnit ? too_wide_hint
                                                                         : std::string();
                                 });
    };
    while (next_group()) {
        if (irow == 1) {
            format_year_row(years.iyr, years.nmods, text);
            textio::write_record(run, kWorkUnit, text, true);
        }
        format_value_row(
            years.nmods, [&](int j) { return group.stats[j][statistic]; }, text);
        textio::write_record(run, kWorkUnit, text, true);
        ++irow;
    }
    years.groups = irow - 1;
    textio::close_unit(run, kWorkUnit);
    textio::rewind_unit(run, kTableUnit);
}

}  // namespace

void group_step_check::out_of_step(std::int32_t mod) const {
    const std::int32_t expected = first_[place_];
    // The list entry whose block holds the row: blocks are never empty and
    // follow each other in list order.
    int file = 0;
    while (file + 1 < blocks_.nfiles && row_ >= blocks_.first_row[file + 1])
        ++file;
    const std::int64_t start = blocks_.first_row[file];
    const std::int64_t line = blocks_.first_line[file] + (row_ - start);
    const int over = static_cast<int>(start % nmods_);  // rows of a group left open before it
    const std::string_view name = run_file_name(request_, file);

    // Line 1 of the table is its header.
    textio::run_failure failure(
        textio::failure_cause::program,
        "Model number " + std::to_string(mod) + " of record " + std::to_string(record_) +
            " on line " + std::to_string(row_ + 2) +
            " of the extraction table is out of step with the first group, which has model " +
            std::to_string(expected) + " there",
        "READ", kTableUnit);
    if (file > 0 && over != 0 && row_ - start < nmods_ - over) {
        // The files before end inside a group, and the file's first rows do
        // not complete it as the first group would.
        failure.hint = hint_file_ends_inside_group(record_, name, line, mod, expected,
                                                   run_file_name(request_, file - 1), over, nmods_);
    } else if (file > 0 && over == 0 && row_ - start < nmods_) {
        // The files before end on a whole group, and this one's first group
        // does not follow the first group's order.
        failure.hint = hint_file_order_differs(record_, name, line, mod, expected);
    } else {
        failure.hint = hint_groups_out_of_step(record_, name, line, mod, expected);
    }
    throw failure;
}

void check_groups_in_step(textio::run_context& run, const run_request& request,
                          const extraction_result& extraction) {
    // The table is this run's own output and complete once closed. Its MOD
    // columns are read back rather than every row's MOD kept, which would
    // take memory in proportion to the rows.
    textio::close_unit(run, kTableUnit);
    textio::open_unit(run, kTableUnit, request.table_name.view(), textio::open_status::old);
    group_step_check check(request, request.irec, extraction.blocks, extraction.nmods);
    constexpr std::size_t columns = kExtractionModColumn + kExtractionModWidth;
    std::string_view record;
    if (textio::read_record_prefix(run, kTableUnit, columns, record, true)) {  // the header
        while (textio::read_record_prefix(run, kTableUnit, columns, record, true)) {
            std::int32_t mod = 0;
            if (!textio::parse_integer_field(
                    textio::column_field(record, kExtractionModColumn, kExtractionModWidth), mod)) {
                textio::io_failure(textio::failure_cause::illegal_character, "READ", kTableUnit);
            }
            check.take(mod);
        }
    }
    textio::rewind_unit(run, kTableUnit);
}

void write_statistic_tables(textio::run_context& run, const run_request& request,
                            const extraction_result& extraction, model_years& years) {
    years.nmods = extraction.nmods;
    const std::string hint = extraction.first_too_wide.found
                                 ? too_wide_hint(request, request.irec, extraction.first_too_wide)
                                 : std::string();
    textio::close_unit(run, kTableUnit);
    textio::open_unit(run, kTableUnit, request.table_name.view(), textio::open_status::old);
    for (int statistic = 0; statistic < kStatistics; ++statistic)
        write_table(run, statistic, years, hint);
}

}  // namespace calver::app
