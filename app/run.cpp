#include "app/phases.hpp"
#include "app/statistics.hpp"
#include "textio/run_end.hpp"
#include "textio/units.hpp"

namespace calver::app {

void run(textio::run_context& context, run_storage& storage) {
    run_dialogue(context, storage.request);
    storage.extraction = extract_records(context, storage.request);
    write_statistic_tables(context, storage.request.table_name, storage.extraction, storage.years);
    write_percentile_summary(context, storage.years, storage.summary);
    textio::pause_run(context, " ");
    textio::close_unit(context, kTableUnit);
    textio::stop_run(context, " ");
}

}  // namespace calver::app
