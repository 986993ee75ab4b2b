#include "app/phases.hpp"
#include "app/statistics.hpp"
#include "textio/statements.hpp"

namespace calver::app {
namespace {

using textio::layout;

const layout kWholeLine("(a)");
const layout kExtractionRow("(t13,i7,6f8.3)");
// The first pass converts every field of every row, so a field that does not
// convert ends the run there. The table is this run's own output and holds no
// commas, so every field stands in its columns; the later passes read only the
// year and their own statistic, with the same values and a sixth of the work.
const layout kYearAndStatistic[kStatistics] = {
    layout("(t13,i7,f8.3)"),     layout("(t13,i7,t28,f8.3)"), layout("(t13,i7,t36,f8.3)"),
    layout("(t13,i7,t44,f8.3)"), layout("(t13,i7,t52,f8.3)"), layout("(t13,i7,t60,f8.3)"),
};
const layout kYearRow("(100i8)");
const layout kReplicateRow("(100f8.3)");

// Reads one group of nmods rows: row j is model j, whatever its MOD field says.
// False when the table ends inside the group or before it.
bool read_group(run_state& s, int statistic) {
    for (int j = 1; j <= s.nmods; ++j) {
        bool read = statistic == 1
                        ? textio::read_layout(kTableUnit, kExtractionRow, true, s.iyr[j - 1],
                                              s.vals(j, 1), s.vals(j, 2), s.vals(j, 3),
                                              s.vals(j, 4), s.vals(j, 5), s.vals(j, 6))
                        : textio::read_layout(kTableUnit, kYearAndStatistic[statistic - 1], true,
                                              s.iyr[j - 1], s.vals(j, statistic));
        if (!read) return false;
    }
    return true;
}

void write_table(run_state& s, int statistic) {
    textio::blank(s.outname);
    s.outname.assign(kTableNames[static_cast<std::size_t>(statistic - 1)]);
    textio::open_unit(kWorkUnit, s.outname.view(), textio::open_status::unknown);

    textio::blank(s.line);
    textio::read_layout(kTableUnit, kWholeLine, false, s.line);  // header, ignored
    s.irow = 1;
    while (read_group(s, statistic)) {
        if (s.irow == 1) {
            textio::output_statement years(kWorkUnit, kYearRow);
            years.put(s.iyr, s.nmods);
            years.finish();
        }
        textio::output_statement row(kWorkUnit, kReplicateRow);
        for (int j = 1; j <= s.nmods; ++j)
            row << s.vals(j, statistic);
        row.finish();
        ++s.irow;
    }
    textio::close_unit(kWorkUnit);
    textio::rewind_unit(kTableUnit);
}

}  // namespace

void write_statistic_tables(run_state& s) {
    textio::close_unit(kTableUnit);
    textio::open_unit(kTableUnit, s.outname.view(), textio::open_status::old);
    for (int statistic = 1; statistic <= kStatistics; ++statistic)
        write_table(s, statistic);
}

}  // namespace calver::app
