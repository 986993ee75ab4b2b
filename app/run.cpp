#include "app/phases.hpp"
#include "app/statistics.hpp"
#include "textio/run_end.hpp"
#include "textio/units.hpp"

namespace calver::app {

void run(run_state& s) {
    run_dialogue(s);
    extract_records(s);
    write_statistic_tables(s);
    write_percentile_summary(s);
    textio::pause_run(" ");
    textio::close_unit(kTableUnit);
    textio::stop_run(" ");
}

}  // namespace calver::app
