// A study run, in its stages: the inputs read → checked against the folder →
// the records summarised (one pass, or reads at the places the folder's index
// gives) → the folder finished (a study redone from new inputs cleared) → the
// study files written → the closing line.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/exit_status.hpp"
#include "study/index_file.hpp"
#include "study/run/folder_check.hpp"
#include "study/run/inputs.hpp"
#include "study/run/messages.hpp"
#include "study/run/pass.hpp"
#include "study/run/results.hpp"
#include "study/run/run_watch.hpp"
#include "study/run/stop.hpp"
#include "study/run/study_writer.hpp"
#include "study/study_run.hpp"

namespace calver::study {
namespace {

// The records the study files describe: those the pass met, and for a pass
// cut short also those the folder's record of its inputs names.
struct known_records {
    std::set<std::int32_t> held;
    bool all = true;  // every record the run files hold
};

// The records the study holds and their outcome, for the closing line.
struct record_counts {
    std::int64_t complete = 0, failed = 0, absent = 0, left = 0;
};

std::string counts_text(const record_counts& c) {
    return "records: " + std::to_string(c.complete) + " complete, " + std::to_string(c.failed) +
           " failed, " + std::to_string(c.absent) + " absent, " + std::to_string(c.left) + " left";
}

// The end of a run that the environment cut short: its first cause, and what
// the same command does later.
study_failure cut_short(const study_writer& writer, const run_watch& watch,
                        const std::string& what) {
    const std::string later = watch.no_room()
                                  ? "no new record was started; the same command goes on once "
                                    "there is room"
                                  : "the same command goes on where it stopped";
    const study_failure& trouble = *writer.trouble();
    return {trouble.cause(), std::string(trouble.what()) + "; stopped " + what + ": " + later,
            app::kExitBadInput, trouble.error_number()};
}

// The index-only run's line.
study_report index_report(const study_options& options, const study_inputs& inputs, bool indexed,
                          const pass_outcome& pass) {
    if (!pass.whole) throw stopped(options, "before writing anything");
    const std::string kept = options.folder + "/" + kIndexName;
    return {app::kExitSuccess, (indexed ? kept + " was up to date: " : kept + ": ") +
                                   std::to_string(inputs.manifest.records.size()) + " records in " +
                                   std::to_string(inputs.distinct.size()) + " run files"};
}

// The folder as the records left it, made sure of: no run file changed, and
// a study redone from new inputs has replaced the earlier one even where no
// record of it completed.
void finish_folder(const study_options& options, run_watch& watch, study_writer& writer) {
    if (watch.changed_file() || watch.any_file_changed())
        throw changed_while_read(*watch.changed_file());
    if (writer.refusal()) throw *writer.refusal();
    if (writer.opened() && !writer.clear_pending()) return;
    // Nothing of this run went into the folder.
    if (writer.trouble()) {
        throw cut_short(writer, watch,
                        writer.clear_pending()
                            ? "before the new inputs' study replaced the earlier one"
                            : "before writing anything");
    }
    stop_if_asked(options);
    if (!writer.open()) throw writer.why_not_open();
    try {
        writer.clear_for_new_inputs();
    } catch (const study_failure& failure) {
        if (!failure.of_environment()) throw;
        writer.note(failure);
        throw cut_short(writer, watch, "before writing anything");
    }
}

known_records records_known(const study_options& options, const study_writer& writer,
                            const pass_outcome& pass) {
    known_records known{pass.held, true};
    if (pass.whole) return known;
    // Stopped during the pass: it wrote nothing, or the records it finished,
    // which the study files describe beside those the folder already knew.
    if (pass.handed_out.empty() && !writer.opened_by_pass() && !writer.trouble())
        throw stopped(options, "before writing anything");
    std::string why;
    const auto kept = read_manifest(writer.dir()->descriptor(), why);
    if (kept) known.held.insert(kept->records.begin(), kept->records.end());
    known.all = kept && !kept->records.empty();
    return known;
}

// The study files; what keeps them from being written is noted (the
// environment) or thrown (a refusal), except after a pass cut short, which
// may not know every record yet: the run that finishes it writes them.
struct files_outcome {
    study_settings settings;
    std::string netcdf_failure;
};
files_outcome write_files(const study_options& options, const study_inputs& inputs,
                          study_writer& writer, const known_records& known, bool whole) {
    files_outcome outcome;
    study_dir& dir = *writer.dir();
    try {
        const coordinates_check check =
            check_coordinates(options, inputs.given_coordinates, dir.completed_records());
        if (!check.missing.empty()) throw refused(check.missing);
        outcome.settings = settings_for(options, dir, check.coordinates);
        outcome.netcdf_failure =
            write_study_files(dir, {known.held.begin(), known.held.end()}, outcome.settings,
                              {options.list_file, options.command}, writer.unkept())
                .netcdf_failure;
    } catch (const study_failure& failure) {
        if (failure.of_environment()) {
            writer.note(failure);
        } else if (whole) {
            throw;
        } else {
            print_message(std::string(failure.what()) + "; the study files were not rewritten");
        }
    }
    return outcome;
}

record_counts count_outcomes(const study_options& options, const study_writer& writer,
                             const known_records& known) {
    const std::vector<std::int32_t> selected = options.records.records(known.held);
    record_counts counts;
    // Numbers no run file holds are known only once the files are read.
    counts.absent = known.all ? options.records.absent(known.held) : 0;
    const std::set<std::int32_t> completed = writer.dir()->completed_records();
    std::map<std::int32_t, failed_record> failures = writer.dir()->failures();
    failures.insert(writer.unkept().begin(), writer.unkept().end());
    for (std::int32_t record : selected) {
        if (completed.count(record) != 0) {
            ++counts.complete;
        } else if (failures.count(record) != 0) {
            ++counts.failed;
        } else {
            ++counts.left;
        }
    }
    return counts;
}

// The closing line, or what cut the run short.
study_report report(const study_options& options, const study_writer& writer,
                    const run_watch& watch, const known_records& known,
                    const files_outcome& files) {
    const record_counts counts = count_outcomes(options, writer, known);
    if (writer.trouble()) {
        throw cut_short(writer, watch,
                        "with " + counts_text(counts) +
                            (known.all ? "" : ", more in the run files not read yet"));
    }
    if (watch.stopped()) {
        throw stopped(options,
                      "with " + counts_text(counts) +
                          (known.all ? "" : ", more in the part of the run files not read yet"));
    }
    int status = counts.failed == 0 && counts.left == 0 ? app::kExitSuccess : app::kExitIncomplete;
    const study_dir& dir = *writer.dir();
    if (options.plots && !dir.completed_records().empty() &&
        !draw_study_figures(options, dir, files.settings))
        status = app::kExitBadInput;
    if (!files.netcdf_failure.empty()) {
        print_message(files.netcdf_failure);
        status = app::kExitBadInput;
    }
    return {status, counts_text(counts) + "; see " + dir.path() + "/" + kStatusCsv};
}

}  // namespace

study_report run_study(const study_options& options) {
    study_inputs inputs = read_inputs(options);
    folder_plan plan = check_against_folder(options, inputs);
    run_watch watch(options, inputs);
    study_writer writer(options, inputs, watch, plan.state, std::move(plan.dir));
    if (plan.state == folder_state::same_inputs) writer.open_now();

    const summary_inputs record_inputs{*inputs.list, inputs.slot, inputs.table_name};
    progress_counts counts;
    counts.bytes_total = inputs.bytes;
    pass_context context{options, inputs, writer, watch, record_inputs, counts};
    const pass_outcome pass = summarise_records(context, plan.indexed);
    if (options.index_only) return index_report(options, inputs, plan.indexed, pass);

    // The records are summarised: the indexes (megabytes in a study of many
    // records) are not needed for the rest, nor in the netCDF writer's
    // process, which starts as a copy of this one.
    std::vector<file_index>().swap(inputs.indexes);
    finish_folder(options, watch, writer);
    const known_records known = records_known(options, writer, pass);
    const files_outcome files = write_files(options, inputs, writer, known, pass.whole);
    return report(options, writer, watch, known, files);
}

}  // namespace calver::study
