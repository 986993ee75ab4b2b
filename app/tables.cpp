#include "app/phases.hpp"
#include "app/statistics.hpp"
#include "textio/statements.hpp"
#include "textio/units.hpp"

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

// One group of extraction rows: row j is model j, whatever its MOD field says.
struct group_values {
    float stats[kMaxModels][kStatistics];
};

// Reads one group of nmods rows into `group` and the years. False when the
// table ends inside the group or before it.
bool read_group(textio::run_context& run, int statistic, model_years& years, group_values& group) {
    for (int j = 0; j < years.nmods; ++j) {
        float* v = group.stats[j];
        bool read = statistic == 1
                        ? textio::read_layout(run, kTableUnit, kExtractionRow, true, years.iyr[j],
                                              v[0], v[1], v[2], v[3], v[4], v[5])
                        : textio::read_layout(run, kTableUnit, kYearAndStatistic[statistic - 1],
                                              true, years.iyr[j], v[statistic - 1]);
        if (!read) return false;
    }
    return true;
}

void write_table(textio::run_context& run, int statistic, model_years& years) {
    name_buffer outname;
    textio::blank(outname);
    outname.assign(kTableNames[static_cast<std::size_t>(statistic - 1)]);
    textio::open_unit(run, kWorkUnit, outname.view(), textio::open_status::unknown);

    line_buffer line;
    textio::blank(line);
    textio::read_layout(run, kTableUnit, kWholeLine, false, line);  // header, ignored
    group_values group;
    int irow = 1;
    while (read_group(run, statistic, years, group)) {
        if (irow == 1) {
            textio::output_statement year_row(run, kWorkUnit, kYearRow);
            year_row.put(years.iyr, years.nmods);
            year_row.finish();
        }
        textio::output_statement row(run, kWorkUnit, kReplicateRow);
        for (int j = 0; j < years.nmods; ++j)
            row << group.stats[j][statistic - 1];
        row.finish();
        ++irow;
    }
    years.groups = irow - 1;
    textio::close_unit(run, kWorkUnit);
    textio::rewind_unit(run, kTableUnit);
}

}  // namespace

void write_statistic_tables(textio::run_context& run, const name_buffer& table_name,
                            const extraction_result& extraction, model_years& years) {
    years.nmods = extraction.nmods;
    textio::close_unit(run, kTableUnit);
    textio::open_unit(run, kTableUnit, table_name.view(), textio::open_status::old);
    for (int statistic = 1; statistic <= kStatistics; ++statistic)
        write_table(run, statistic, years);
}

}  // namespace calver::app
