#include "app/phases.hpp"
#include "app/statistics.hpp"
#include "numeric/sorting.hpp"
#include "textio/statements.hpp"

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

struct percentiles {
    float median, p05, p95;
};

// Reads the three results off a sorted sample, in single precision throughout:
// the positions are truncated, not rounded (119 and 2280 for 2400 values).
percentiles reduce(const float* work, int n) {
    float count = static_cast<float>(n);
    int k = (n + 1) / 2;
    float median = (work[k - 1] + work[n - k]) * 0.5f;
    float low = 0.05f * count;
    low = low + -0.5f;
    int p = static_cast<int>(low);
    if (p < 1) p = 1;
    float high = 0.95f * count;
    high = high + 0.5f;
    int q = static_cast<int>(high);
    if (q > n) q = n;
    return {median, work[p - 1], work[q - 1]};
}

void summarise_statistic(run_state& s, int statistic) {
    textio::blank(s.outname);
    s.outname.assign(kTableNames[static_cast<std::size_t>(statistic - 1)]);
    textio::open_unit(kWorkUnit, s.outname.view(), textio::open_status::unknown);

    textio::blank(s.line);
    textio::read_layout(kWorkUnit, kWholeLine, false, s.line);  // year row, ignored
    for (int r = 1; r <= s.nreps; ++r) {
        textio::input_statement row(kWorkUnit, kReplicateRow, false);
        for (int m = 1; m <= s.nmods; ++m)
            row.read(s.vals(r, m));
        row.finish();
    }
    for (int m = 1; m <= s.nmods; ++m) {
        for (int r = 1; r <= s.nreps; ++r)
            s.work[r - 1] = s.vals(r, m);
        calver::sort(s.nreps, s.work);
        percentiles result = reduce(s.work, s.nreps);
        textio::write_layout(console, kConsoleLines[statistic - 1], s.iyr[m - 1], result.median,
                             result.p05, result.p95);
        s.summ(m, 3 * statistic - 2) = result.median;
        s.summ(m, 3 * statistic - 1) = result.p05;
        s.summ(m, 3 * statistic) = result.p95;
    }
}

}  // namespace

void write_percentile_summary(run_state& s) {
    for (int statistic = 1; statistic <= kStatistics; ++statistic)
        summarise_statistic(s, statistic);
    textio::close_unit(kWorkUnit);
    textio::open_unit(kWorkUnit, kSummaryName, textio::open_status::unknown);
    textio::write_layout(kWorkUnit, kSummaryHeader);
    for (int m = 1; m <= s.nmods; ++m) {
        textio::output_statement line(kWorkUnit, kSummaryLine);
        line << s.iyr[m - 1];
        for (int column = 1; column <= 3 * kStatistics; ++column)
            line << s.summ(m, column);
        line.finish();
    }
    textio::close_unit(kWorkUnit);
}

}  // namespace calver::app
