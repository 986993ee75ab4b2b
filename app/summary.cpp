/*
 * Turns the per-statistic tables of replicate values into percentiles, shown on the console and
 * written to the summary file. For one statistic after another, the table is opened on the work
 * unit and read into the shared workspace, and each model's values are copied out, sorted and
 * reduced to a median, a p05 and a p95. The results gather in the workspace until the last
 * statistic is done, because a summary line takes one model's whole result. Tables and summary
 * file use the same unit in turn.
 */
#include "app/hints.hpp"
#include "app/layouts.hpp"
#include "app/phases.hpp"
#include "app/statistics.hpp"
#include "app/summary_file.hpp"
#include "app/table_rows.hpp"
#include "numeric/sorting.hpp"
#include "textio/fixed_columns.hpp"
#include "textio/real_field.hpp"
#include "textio/run_end.hpp"
#include "textio/statements.hpp"
#include "textio/units.hpp"

namespace calver::app {
namespace {

using textio::console;
using textio::layout;

const layout kReplicateRow("(100f8.3)");
// "NAME: " in six columns before each console line's values.
layout console_line(std::size_t statistic) {
    std::string label = std::string(kStatisticNames[statistic]) + ":";
    label.resize(6, ' ');
    return layout("('" + label + "',i6,3f8.3)");
}
// Indexed by statistic number, so an entry's place here must equal the value of its constant.
const layout kConsoleLines[kStatistics] = {
    console_line(kCrsq), console_line(kCvre), console_line(kVrsq),
    console_line(kVrrq), console_line(kVre),  console_line(kVce),
};
const layout kSummaryHeaderLine("('" + std::string(kSummaryHeader) + "')");
const layout kSummaryLine("(i6,30f8.3)");

}  // namespace

void write_summary_file(textio::run_context& run, int nmods, const std::int32_t* iyr,
                        const model_results* results) {
    textio::open_unit(run, kWorkUnit, kSummaryName, textio::open_status::unknown);
    textio::write_layout(run, kWorkUnit, kSummaryHeaderLine);
    for (int m = 0; m < nmods; ++m) {
        textio::output_statement line(run, kWorkUnit, kSummaryLine);
        line << iyr[m];
        line.put(results[m], kSummaryValues);
        line.finish();
    }
    textio::close_unit(run, kWorkUnit);
}

namespace {

// Reads the replicate rows of the table of `statistic` (open on the work unit)
// into the workspace.
void read_replicates(textio::run_context& run, const model_years& years, summary_workspace& w) {
    const int nreps = kReplicates;
    line_buffer line;
    textio::blank(line);
    // Taking the year row off first keeps replicate r on row r of the workspace.
    textio::read_layout(run, kWorkUnit, whole_line_layout(), false, line);  // year row, ignored
    // With 12 models the fields fill 96 columns, and this is the width checked for commas before
    // the direct reading below.
    const std::size_t columns = 8 * static_cast<std::size_t>(years.nmods);
    for (int r = 1; r <= nreps; ++r) {
        std::string_view record;
        textio::read_record(run, kWorkUnit, record, false);
        if (!textio::comma_free(record, columns)) {
            // A comma moves the fields: the statement itself reads the row.
            textio::input_statement row(record, kReplicateRow, kWorkUnit);
            for (int m = 1; m <= years.nmods; ++m)
                row.read(w.vals(r, m));
            row.finish();
            continue;
        }
        for (int m = 1; m <= years.nmods; ++m) {
            // Model 3, for example, starts at offset 16 and takes columns 17 to 24, as the third
            // f8.3 of kReplicateRow would.
            std::string_view field =
                textio::column_field(record, 8 * static_cast<std::size_t>(m - 1), 8);
            if (!textio::parse_real_field(field, 3, w.vals(r, m))) {
                textio::io_failure(textio::failure_cause::illegal_character, "READ", kWorkUnit);
            }
        }
    }
}

void summarise_statistic(textio::run_context& run, std::int32_t irec, int statistic,
                         const model_years& years, summary_workspace& w) {
    const int nreps = kReplicates;
    open_statistic_table(run, statistic);
    // A table of fewer groups than replicates ends before the last row is read.
    textio::with_hint([&] { read_replicates(run, years, w); },
                      [&](const textio::run_failure& failure) {
                          // Running out of rows is put down to the group count only if that count
                          // is below the number of replicates; other failures get an empty hint.
                          return failure.cause() == textio::failure_cause::end_of_file &&
                                         failure.unit() == kWorkUnit && years.groups < nreps
                                     ? hint_too_few_groups(irec, years.groups, nreps)
                                     : std::string();
                      });
    for (int m = 1; m <= years.nmods; ++m) {
        // The sort reorders its input, so it works on a copy of one model's column. The workspace
        // counts replicates and models from 1, the work array from 0.
        for (int r = 1; r <= nreps; ++r)
            w.work[r - 1] = w.vals(r, m);
        calver::sort(nreps, w.work);
        percentiles result = reduce_sorted(w.work, nreps);
        textio::write_layout(run, console, kConsoleLines[static_cast<std::size_t>(statistic)],
                             years.iyr[m - 1], result.median, result.p05, result.p95);
        store_percentiles(w.summ[m - 1], statistic, result);
    }
}

}  // namespace

void write_percentile_summary(textio::run_context& run, std::int32_t irec, const model_years& years,
                              summary_workspace& workspace) {
    for (int statistic = 0; statistic < kStatistics; ++statistic)
        summarise_statistic(run, irec, statistic, years, workspace);
    // The unit was last used for a statistic's table and must be released before the summary file
    // is opened on it.
    textio::close_unit(run, kWorkUnit);
    write_summary_file(run, years.nmods, years.iyr, workspace.summ);
}

}  // namespace calver::app
