/*
 * Turns the gathered events of a run into its exit status and closing line. conclude tests the
 * events in a fixed order, so when several occurred the first one tested decides: a changed input,
 * then a failure of the environment, then a signal, and last the record counts. The helpers above
 * it word the runs that ended early.
 */
#include "study/run/run_outcome.hpp"

#include "app/exit_status.hpp"
#include "study/run/run_watch.hpp"
#include "study/run/stop.hpp"

namespace calver::study {
namespace {

study_report stopped_report(int signal_number, const std::string& what) {
    return {app::exit_status_for_signal(signal_number), stopped_text(signal_number, what)};
}

// The environment cut the run short: its first failure, where the run
// stopped, and what the same command does later.
study_report cut_short(const run_outcome& outcome, const std::string& what) {
    // Reads outcome.environment unchecked, so callers must have found it set.
    const std::string later = outcome.disk_full
                                  ? "no new record was started; the same command goes on once "
                                    "there is room"
                                  : "the same command goes on where it stopped";
    return {app::kExitBadInput,
            std::string(outcome.environment->what()) + "; stopped " + what + ": " + later};
}

}  // namespace

std::string counts_text(const record_counts& c) {
    return "records: " + std::to_string(c.complete) + " complete, " + std::to_string(c.failed) +
           " failed, " + std::to_string(c.absent) + " absent, " + std::to_string(c.left) + " left";
}

// Figures or a study.nc that failed do not count here, as they come after the records.
bool ran_to_end(const run_outcome& outcome) {
    return !outcome.changed_input && !outcome.environment && outcome.stop_signal == 0 &&
           outcome.reach == run_reach::records_counted;
}

study_report conclude(const run_outcome& outcome) {
    if (outcome.changed_input)
        return {app::kExitBadInput, changed_while_read(*outcome.changed_input).what()};
    // No counts exist on this path, so the text says only how far the run came. Without a failure
    // of the environment the end is put down to the stop signal.
    if (outcome.reach != run_reach::records_counted) {
        if (!outcome.environment)
            return stopped_report(outcome.stop_signal, "before writing anything");
        return cut_short(outcome, outcome.reach == run_reach::earlier_study_kept
                                      ? "before the new inputs' study replaced the earlier one"
                                      : "before writing anything");
    }
    const std::string counted = "with " + counts_text(outcome.counts);
    if (outcome.environment) {
        return cut_short(
            outcome,
            counted + (outcome.all_records_known ? "" : ", more in the run files not read yet"));
    }
    if (outcome.stop_signal != 0) {
        return stopped_report(outcome.stop_signal,
                              counted + (outcome.all_records_known
                                             ? ""
                                             : ", more in the part of the run files not read yet"));
    }
    const record_counts& c = outcome.counts;
    // Absent records do not spoil success: 5 complete and 2 absent still exit with success, while
    // a single one left makes the run incomplete.
    int status = c.failed == 0 && c.left == 0 ? app::kExitSuccess : app::kExitIncomplete;
    // Set last, so it overrides both: with 3 records failed and a figure not drawn, the status is
    // kExitBadInput rather than kExitIncomplete.
    if (outcome.figures_failed || outcome.netcdf_failed) status = app::kExitBadInput;
    return {status, counts_text(c) + "; see " + outcome.status_file};
}

}  // namespace calver::study
