// A study run, in its stages: the inputs read → checked against the folder →
// the records summarised (one pass, or reads at the places the folder's index
// gives) → the folder finished (a study redone from new inputs cleared) → the
// study files written → the run's events concluded into its status and
// closing line (run_outcome). The index mode (--index) shares the first three
// stages and ends after its pass.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/exit_status.hpp"
#include "study/folder/index_file.hpp"
#include "study/run/folder_check.hpp"
#include "study/run/inputs.hpp"
#include "study/run/messages.hpp"
#include "study/run/pass.hpp"
#include "study/run/results.hpp"
#include "study/run/run_outcome.hpp"
#include "study/run/run_watch.hpp"
#include "study/run/stop.hpp"
#include "study/run/study_run.hpp"
#include "study/run/study_writer.hpp"

namespace calver::study {
namespace {

// The records the study files describe: those the pass met, and for a pass
// cut short also those the folder's record of its inputs names.
struct known_records {
    std::set<std::int32_t> held;
    bool all = true;  // every record the run files hold
};

// The folder as the records left it, made sure of: no run file changed, and
// a study redone from new inputs has replaced the earlier one even where no
// record of it completed. False when the run ends here, `outcome.reach`
// saying how far it came (the events themselves are noted at the end).
bool finish_folder(const study_options& options, run_watch& watch, study_writer& writer,
                   run_outcome& outcome) {
    if (watch.changed_file() || watch.any_file_changed()) return false;
    if (writer.refusal()) throw *writer.refusal();
    if (writer.opened() && !writer.clear_pending()) return true;
    // Nothing of this run went into the folder.
    outcome.reach = writer.trouble() && writer.clear_pending() ? run_reach::earlier_study_kept
                                                               : run_reach::nothing_written;
    if (writer.trouble() || stop_signal(options) != 0) return false;
    if (!writer.open()) throw writer.why_not_open();
    try {
        writer.clear_for_new_inputs();
    } catch (const study_failure& failure) {
        if (!failure.of_environment()) throw;
        writer.note(failure);
        outcome.reach = run_reach::nothing_written;
        return false;
    }
    outcome.reach = run_reach::records_counted;
    return true;
}

// The records the study files describe; nothing when the run, stopped during
// the pass, wrote nothing.
std::optional<known_records> records_known(const study_writer& writer, const pass_outcome& pass) {
    known_records known{pass.held, true};
    if (pass.whole) return known;
    // Stopped during the pass: it wrote nothing, or the records it finished,
    // which the study files describe beside those the folder already knew.
    if (pass.handed_out.empty() && !writer.opened_by_pass() && !writer.trouble())
        return std::nullopt;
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

// What the watch and the writer saw of the run: a changed input, the first
// failure of the environment, a full disk, a signal.
void note_events(const study_options& options, const run_watch& watch, const study_writer& writer,
                 run_outcome& outcome) {
    outcome.changed_input = watch.changed_file();
    if (writer.trouble()) outcome.environment = *writer.trouble();
    outcome.disk_full = watch.no_room();
    outcome.stop_signal = stop_signal(options);
}

// The records counted, and for a run that went to its end the study's
// figures drawn and what kept study.nc from being written said.
void count_and_draw(const study_options& options, const study_writer& writer,
                    const known_records& known, const files_outcome& files, run_outcome& outcome) {
    outcome.counts = count_outcomes(options, writer, known);
    outcome.all_records_known = known.all;
    const study_dir& dir = *writer.dir();
    outcome.status_file = dir.path() + "/" + kStatusCsv;
    if (!ran_to_end(outcome)) return;
    if (options.plots && !dir.completed_records().empty() &&
        !draw_study_figures(options, dir, files.settings))
        outcome.figures_failed = true;
    if (!files.netcdf_failure.empty()) {
        print_message(files.netcdf_failure);
        outcome.netcdf_failed = true;
    }
}

// The stages after the pass: the folder finished, the study files written,
// the records counted, and the run's events concluded into its status and
// closing line.
study_report finish_run(const study_options& options, study_inputs& inputs, bool /*indexed*/,
                        run_watch& watch, study_writer& writer, const pass_outcome& pass) {
    // The records are summarised: the indexes (megabytes in a study of many
    // records) are not needed for the rest, nor in the netCDF writer's
    // process, which starts as a copy of this one.
    std::vector<file_index>().swap(inputs.indexes);
    run_outcome outcome;
    std::optional<known_records> known;
    std::optional<files_outcome> files;
    if (finish_folder(options, watch, writer, outcome)) {
        known = records_known(writer, pass);
        if (known) {
            files = write_files(options, inputs, writer, *known, pass.whole);
        } else {
            outcome.reach = run_reach::nothing_written;
        }
    }
    note_events(options, watch, writer, outcome);
    if (files) count_and_draw(options, writer, *known, *files, outcome);
    return conclude(outcome);
}

// The stages the study and the index share: the inputs read and checked
// against the folder, and the pass made for `mode`; `then` takes what they
// made and gives the run's report.
template <typename Then>
study_report after_pass(const study_options& options, pass_mode mode, Then&& then) {
    study_inputs inputs = read_inputs(options);
    folder_plan plan = check_against_folder(options, inputs);
    run_watch watch(options, inputs);
    study_writer writer(options, inputs, watch, plan.state, std::move(plan.dir));
    if (plan.state == folder_state::same_inputs) writer.open_now();

    const summary_inputs record_inputs{*inputs.list, inputs.slot, inputs.table_name};
    progress_counts counts;
    counts.bytes_total = inputs.bytes;
    pass_context context{options, inputs, writer, watch, record_inputs, counts, mode};
    const pass_outcome pass = summarise_records(context, plan.indexed);
    return then(inputs, plan.indexed, watch, writer, pass);
}

}  // namespace

study_report run_study(const study_options& options) {
    return after_pass(options, pass_mode::summarise,
                      [&](auto&&... made) { return finish_run(options, made...); });
}

study_report index_study(const study_options& options) {
    return after_pass(options, pass_mode::index,
                      [&](const study_inputs& inputs, bool indexed, run_watch&, study_writer&,
                          const pass_outcome& pass) -> study_report {
                          if (!pass.whole) throw stopped(options, "before writing anything");
                          const std::string kept = options.folder + "/" + kIndexName;
                          return {app::kExitSuccess,
                                  (indexed ? kept + " was up to date: " : kept + ": ") +
                                      std::to_string(inputs.manifest.records.size()) +
                                      " records in " + std::to_string(inputs.distinct.size()) +
                                      " run files"};
                      });
}

}  // namespace calver::study
