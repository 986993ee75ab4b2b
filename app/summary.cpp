#include "app/percentiles.hpp"
#include "app/phases.hpp"
#include "app/statistics.hpp"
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

const layout kWholeLine("(a)");
const layout kReplicateRow("(100f8.3)");
const layout kConsoleLines[kStatistics] = {
    layout("('CRSQ: ',i6,3f8.3)"), layout("('CVRE: ',i6,3f8.3)"), layout("('VRSQ: ',i6,3f8.3)"),
    layout("('VRRQ: ',i6,3f8.3)"), layout("('VRE:  ',i6,3f8.3)"), layout("('VCE:  ',i6,3f8.3)"),
};
const layout kSummaryHeader(
    "('   MOD  CRSQMD  CRSQ05  CRSQ95  CVREMD  CVRE05  CVRE95  VRSQMD  VRSQ05  VRSQ95',"
    "     '  VRRQMD  VRRQ05  VRRQ95   VREMD   VRE05   VRE95   VCEMD   VCE05   VCE95')");
const layout kSummaryLine("(i6,30f8.3)");

}  // namespace

// In single precision throughout: the positions are truncated, not rounded
// (119 and 2280 for 2400 values).
percentile_positions positions_for(int n) {
    float count = static_cast<float>(n);
    float low = 0.05f * count;
    low = low + -0.5f;
    int p = static_cast<int>(low);
    if (p < 1) p = 1;
    float high = 0.95f * count;
    high = high + 0.5f;
    int q = static_cast<int>(high);
    if (q > n) q = n;
    return {(n + 1) / 2, p, q};
}

percentiles reduce_sorted(const float* work, int n) {
    const percentile_positions at = positions_for(n);
    const int k = at.median;
    float median = (work[k - 1] + work[n - k]) * 0.5f;
    return {median, work[at.p05 - 1], work[at.p95 - 1]};
}

void write_summary_file(textio::run_context& run, int nmods, const std::int32_t* iyr,
                        const model_results* results) {
    textio::open_unit(run, kWorkUnit, kSummaryName, textio::open_status::unknown);
    textio::write_layout(run, kWorkUnit, kSummaryHeader);
    for (int m = 0; m < nmods; ++m) {
        textio::output_statement line(run, kWorkUnit, kSummaryLine);
        line << iyr[m];
        line.put(results[m], 3 * kStatistics);
        line.finish();
    }
    textio::close_unit(run, kWorkUnit);
}

namespace {

void summarise_statistic(textio::run_context& run, int statistic, const model_years& years,
                         summary_workspace& w) {
    const int nreps = kReplicates;
    name_buffer outname;
    textio::blank(outname);
    outname.assign(kTableNames[static_cast<std::size_t>(statistic - 1)]);
    textio::open_unit(run, kWorkUnit, outname.view(), textio::open_status::unknown);

    line_buffer line;
    textio::blank(line);
    textio::read_layout(run, kWorkUnit, kWholeLine, false, line);  // year row, ignored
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
            std::string_view field =
                textio::column_field(record, 8 * static_cast<std::size_t>(m - 1), 8);
            if (!textio::parse_real_field(field, 3, w.vals(r, m))) {
                textio::io_failure("Illegal character in numeric input", "READ", kWorkUnit);
            }
        }
    }
    for (int m = 1; m <= years.nmods; ++m) {
        for (int r = 1; r <= nreps; ++r)
            w.work[r - 1] = w.vals(r, m);
        calver::sort(nreps, w.work);
        percentiles result = reduce_sorted(w.work, nreps);
        textio::write_layout(run, console, kConsoleLines[statistic - 1], years.iyr[m - 1],
                             result.median, result.p05, result.p95);
        float* summ = w.summ[m - 1];
        summ[3 * statistic - 3] = result.median;
        summ[3 * statistic - 2] = result.p05;
        summ[3 * statistic - 1] = result.p95;
    }
}

}  // namespace

void write_percentile_summary(textio::run_context& run, const model_years& years,
                              summary_workspace& workspace) {
    for (int statistic = 1; statistic <= kStatistics; ++statistic)
        summarise_statistic(run, statistic, years, workspace);
    textio::close_unit(run, kWorkUnit);
    write_summary_file(run, years.nmods, years.iyr, workspace.summ);
}

}  // namespace calver::app
