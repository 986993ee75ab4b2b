#include "app/hints.hpp"
#include "app/phases.hpp"
#include "app/statistics.hpp"
#include "textio/run_end.hpp"
#include "textio/units.hpp"

namespace calver::app {
namespace {

bool is_end_of_file(const textio::run_failure& failure) {
    return failure.message() == "Attempt to read past end of file";
}

}  // namespace

void run(textio::run_context& context, run_storage& storage) {
    const run_request& request = storage.request;
    run_dialogue(context, storage.request);
    storage.extraction = extract_records(context, request);
    check_groups_in_step(context, request, storage.extraction);
    try {
        write_statistic_tables(context, request.table_name, storage.extraction, storage.years);
    } catch (textio::run_failure& failure) {
        // The table holds asterisks where a value was too wide; its read fails there.
        const value_too_wide& wide = storage.extraction.first_too_wide;
        if (wide.found && failure.unit() == kTableUnit) {
            failure.hint = hint_value_too_wide(
                request.irec, run_file_name(request, wide.file), wide.line,
                kStatisticNames[static_cast<std::size_t>(wide.statistic)], wide.value);
        }
        throw;
    }
    try {
        write_percentile_summary(context, storage.years, storage.summary);
    } catch (textio::run_failure& failure) {
        if (is_end_of_file(failure) && failure.unit() == kWorkUnit &&
            storage.years.groups < kReplicates) {
            failure.hint = hint_too_few_groups(request.irec, storage.years.groups, kReplicates);
        }
        throw;
    }
    // Every output is complete: input that ends here acknowledges the pause.
    textio::pause_run(context, " ", true);
    textio::close_unit(context, kTableUnit);
    textio::stop_run(context, " ");
}

}  // namespace calver::app
