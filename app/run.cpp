/*
 * Chains the phases over one storage: the dialogue fills the request, and each later phase reads
 * what earlier ones left. The order matters, as the summary reads back the tables written before
 * it. A thrown failure skips the remaining steps.
 */
#include "app/phases.hpp"
#include "app/statistics.hpp"
#include "textio/run_end.hpp"
#include "textio/units.hpp"

namespace calver::app {

void run(textio::run_context& context, run_storage& storage) {
    const run_request& request = storage.request;
    run_dialogue(context, storage.request);
    storage.extraction = extract_records(context, request);
    check_groups_in_step(context, request, storage.extraction);
    write_statistic_tables(context, request, storage.extraction, storage.years);
    write_percentile_summary(context, request.irec, storage.years, storage.summary);
    // Every output is complete: input that ends here acknowledges the pause.
    textio::pause_run(context, " ", true);
    textio::close_unit(context, kTableUnit);
    textio::stop_run(context, " ");
}

}  // namespace calver::app
