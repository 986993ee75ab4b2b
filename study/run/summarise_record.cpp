#include "study/run/summarise_record.hpp"

#include <fcntl.h>

#include <cerrno>
#include <string>

#include "app/exit_status.hpp"
#include "app/statistics.hpp"
#include "study/folder/descriptor.hpp"
#include "study/folder/folder_layout.hpp"
#include "study/run/messages.hpp"
#include "study/run/plotter.hpp"

namespace calver::study {
namespace {

record_result environment_trouble(std::int32_t record, const study_failure& failure) {
    record_result result;
    result.end = record_end::environment;
    // Whatever kept the record from the folder is the environment's: it
    // never marks the record failed, nor ends the study as a refusal.
    const bool of_system = failure.no_room() || failure.cause() == failure_cause::io ||
                           failure.cause() == failure_cause::plotter;
    result.trouble = study_failure(of_system ? failure.cause() : failure_cause::io,
                                   "record " + std::to_string(record) + ": " + failure.what(),
                                   app::kExitBadInput, failure.error_number());
    return result;
}

// The record's figure, drawn into its folder before the folder is published;
// the end of the record when it could not be.
std::optional<record_result> draw_record_figure(const study_dir& dir, const study_options& options,
                                                const std::string& temporary, std::int32_t record) {
    const std::string in = dir.path() + "/" + temporary + "/";
    plot_outcome plot = run_plotter(options.plotter, {in + std::string(app::kSummaryName), "-o",
                                                      in + std::string(kRecordFigure), "--title",
                                                      "Record " + std::to_string(record)});
    switch (plot.how) {
        case plot_outcome::end::signalled:
            return record_result{};  // left: the scheduler is ending this run
        case plot_outcome::end::failed:
            return environment_trouble(
                record, study_failure(failure_cause::plotter, "its figure: " + plot.message,
                                      app::kExitBadInput));
        case plot_outcome::end::drawn:
            relay_plotter_notes(plot.message);
            break;
    }
    return std::nullopt;
}

// Summarises the record into the temporary folder; the end of the record
// unless it is ready to go into the study.
std::optional<record_result> summarise_into(record_worker& worker, record_parts& source,
                                            study_dir& dir, const study_options& options,
                                            const std::string& temporary, std::int32_t record,
                                            record_outcome& outcome) {
    {
        descriptor folder(
            ::openat(dir.descriptor(), temporary.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder.get() < 0) throw_system_failure("cannot open " + temporary, errno);
        outcome = worker.summarise(record, source, folder.get(), options.tables);
    }
    if (outcome.environment) {
        // The message is the system's text already.
        return environment_trouble(
            record, study_failure(system_cause(outcome.error_number), outcome.message,
                                  app::kExitBadInput, outcome.error_number));
    }
    if (outcome.ok && options.plots) return draw_record_figure(dir, options, temporary, record);
    return std::nullopt;
}

}  // namespace

record_result summarise_record(record_worker& worker, record_parts& source, study_dir& dir,
                               const study_options& options, std::int32_t record,
                               const record_checks& checks) {
    std::string temporary;
    record_result result;
    try {
        temporary = dir.make_temporary(record);
        record_outcome outcome;
        if (auto end = summarise_into(worker, source, dir, options, temporary, record, outcome)) {
            result = std::move(*end);
        } else if (!checks.inputs_unchanged()) {
            result.end = record_end::inputs_changed;
        } else if (outcome.ok) {
            checks.before_publishing();
            dir.publish(temporary, record);
            return {record_end::ok, {}, std::nullopt};
        } else {
            result.end = record_end::failed;
            result.failure = {outcome.models, outcome.message};
        }
    } catch (const study_failure& failure) {
        result = environment_trouble(record, failure);
    } catch (const std::exception& e) {
        // Anything else beneath (memory, say) is the environment's too.
        result = environment_trouble(
            record, study_failure(failure_cause::io, e.what(), app::kExitBadInput));
    }
    if (!temporary.empty()) dir.discard(temporary);
    return result;
}

}  // namespace calver::study
