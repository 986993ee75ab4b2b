#include "study/study_run.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "app/exit_status.hpp"
#include "app/hints.hpp"
#include "app/phases.hpp"
#include "app/statistics.hpp"
#include "study/block_stream.hpp"
#include "study/coordinates.hpp"
#include "study/descriptor.hpp"
#include "study/durable_files.hpp"
#include "study/folder_lock.hpp"
#include "study/index_file.hpp"
#include "study/indexed_blocks.hpp"
#include "study/input_check.hpp"
#include "study/manifest.hpp"
#include "study/plotter.hpp"
#include "study/progress.hpp"
#include "study/record_index.hpp"
#include "study/record_summary.hpp"
#include "study/study_dir.hpp"
#include "study/study_files.hpp"
#include "textio/run_end.hpp"
#include "textio/statements.hpp"
#include "textio/units.hpp"

namespace calver::study {
namespace {

namespace fs = std::filesystem;

// Why the study cannot run at all; it ends with status 2 and nothing of this
// run written.
struct study_refusal {
    std::string message;
};

// One line to the user, "calver_study: text".
void tell(const std::string& text) {
    std::cerr << app::program_message(kProgram, text);
}

// The same, and the status the run ends with.
int say(const std::string& text, int status) {
    tell(text);
    return status;
}

// What calver_plot said about a figure it drew (notes on what it read) goes to
// the user as it was said, in one write so that workers do not interleave.
void pass_on(std::string said) {
    // What was kept of it may end inside a line: whole lines only.
    said.erase(said.find_last_of('\n') == std::string::npos ? 0 : said.find_last_of('\n') + 1);
    for (std::size_t at = 0; at < said.size();) {
        const ssize_t n = ::write(STDERR_FILENO, said.data() + at, said.size() - at);
        if (n <= 0) break;
        at += static_cast<std::size_t>(n);
    }
}

// The interactive program's hint, told by this program.
std::string hint_text(const std::string& hint) {
    std::string_view text = hint;
    if (text.substr(0, app::kHintPrefix.size()) == app::kHintPrefix)
        text.remove_prefix(app::kHintPrefix.size());
    return std::string(text);
}

// Keeps the progress line fresh from its construction to its end.
class progress_updates {
  public:
    progress_updates(progress_line& line, bool indexing)
        : thread_([this, &line, indexing] {
              while (running_) {
                  line.update(indexing);
                  for (int i = 0; i < 5 && running_; ++i)
                      std::this_thread::sleep_for(std::chrono::milliseconds(50));
              }
              line.update(indexing);
          }) {}
    ~progress_updates() {
        running_ = false;
        thread_.join();
    }
    progress_updates(const progress_updates&) = delete;
    progress_updates& operator=(const progress_updates&) = delete;

  private:
    std::atomic<bool> running_{true};  // before the thread that reads it
    std::thread thread_;
};

// Runs `work(t, i)` for i = 0 .. count-1 on `jobs` threads, t naming the thread.
template <class Work>
void in_parallel(unsigned jobs, std::size_t count, Work work) {
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < jobs && t < count; ++t) {
        threads.emplace_back([&, t] {
            for (std::size_t i = next++; i < count; i = next++)
                work(t, i);
        });
    }
    for (auto& thread : threads)
        thread.join();
}

// What the study reads: the list, every distinct run file open once however
// often the list names it, and what the files were when they were opened.
struct study_inputs {
    std::unique_ptr<app::run_request> list = std::make_unique<app::run_request>();
    std::string table_name;
    std::vector<std::size_t> slot;              // per list line: its distinct file
    std::vector<std::string> distinct;          // the distinct names, as listed
    std::vector<descriptor> open;               // per distinct file
    std::vector<run_file_identity> identities;  // per distinct file
    std::vector<file_index> indexes;            // per distinct file
    study_manifest manifest;                    // the inputs, the options, then the records
    std::int64_t bytes = 0;                     // the distinct files' sizes together
};

// The extraction table's name, from the list file's final path component by
// the interactive program's rule; false when that leaves no distinct name.
bool table_name_for(const std::string& list_file, std::string& name) {
    std::size_t slash = list_file.rfind('/');
    app::name_buffer list, table;
    list.assign(slash == std::string::npos ? list_file : list_file.substr(slash + 1));
    if (!app::derive_table_name(list, table)) return false;
    name.assign(textio::trim_blanks(table.view()));
    return !name.empty();
}

// The list, read as the interactive program reads it.
void read_list(const study_options& options, study_inputs& inputs) {
    textio::run_context run;
    app::run_request& request = *inputs.list;
    request.list_name.assign(options.list_file);
    textio::open_error error;
    if (!textio::open_unit(run, app::kListUnit, options.list_file, textio::open_status::old, true,
                           &error)) {
        throw study_refusal{"cannot open the list file " + options.list_file + ": " +
                            error.message};
    }
    try {
        request.nfiles = 0;
        while (app::read_list_entry(run, request)) {
        }
        textio::close_unit(run, app::kListUnit);
    } catch (const textio::run_failure& failure) {
        throw study_refusal{"the list file " + options.list_file + ": " + failure.message()};
    }
    if (request.nfiles == 0) {
        throw study_refusal{hint_text(app::hint_empty_list(app::list_file_name(request)))};
    }
    if (!table_name_for(options.list_file, inputs.table_name) && options.tables) {
        throw study_refusal{"the list file's name " + options.list_file +
                            " leaves no room for a distinct extraction-table name"};
    }
}

// Opens every run file; one that does not open stops the study with the hint
// the interactive program gives for it.
void open_run_files(study_inputs& inputs) {
    const app::run_request& request = *inputs.list;
    textio::run_context here;  // for the folder that names are looked up in
    std::map<std::string, std::size_t> slot_of;
    for (int k = 0; k < request.nfiles; ++k) {
        const std::string path(app::run_file_name(request, k));
        if (auto found = slot_of.find(path); found != slot_of.end()) {
            inputs.slot.push_back(found->second);
            continue;
        }
        int error = ENOENT;
        if (!path.empty()) {
            int opened = -1;
            do {
                opened = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            } while (opened < 0 && errno == EINTR);
            descriptor fd(opened);
            struct stat st {};
            if (fd.get() < 0) {
                error = errno;
            } else if (::fstat(fd.get(), &st) != 0 || S_ISDIR(st.st_mode)) {
                error = S_ISDIR(st.st_mode) ? EISDIR : errno;
            } else {
                slot_of[path] = inputs.distinct.size();
                inputs.slot.push_back(inputs.distinct.size());
                inputs.distinct.push_back(path);
                inputs.open.push_back(std::move(fd));
                continue;
            }
        }
        std::string message = hint_text(app::open_failure_hint(here, request, k, error));
        if (!path.empty()) message += " (" + std::string(std::strerror(error)) + ")";
        throw study_refusal{message};
    }
}

// The study folder must be one that can be written, or one that can be made,
// before any run file is read.
void check_folder_writable(const std::string& folder) {
    fs::path existing = folder;
    std::error_code error;
    while (!fs::exists(existing, error)) {
        existing = existing.parent_path();
        if (existing.empty()) existing = ".";
    }
    if (!fs::is_directory(existing, error)) {
        throw study_refusal{"the study folder " + folder + " cannot be made: " + existing.string() +
                            " is not a folder"};
    }
    if (::access(existing.c_str(), W_OK | X_OK) != 0) {
        throw study_refusal{"the study folder " + folder +
                            " cannot be written: " + std::strerror(errno)};
    }
}

void identify_inputs(const study_options& options, study_inputs& inputs) {
    study_manifest& manifest = inputs.manifest;
    manifest.list_file = options.list_file;
    std::error_code no_folder;
    manifest.run_folder = fs::current_path(no_folder).string();
    manifest.tables = options.tables;
    manifest.plots = options.plots;
    std::vector<run_file_identity>& identities = inputs.identities;
    identities.resize(inputs.distinct.size());
    for (std::size_t i = 0; i < inputs.distinct.size(); ++i) {
        if (int error = identify_run_file(inputs.open[i].get(), inputs.distinct[i], identities[i]);
            error != 0) {
            throw study_refusal{inputs.distinct[i] + " could not be read: " + std::strerror(error)};
        }
    }
    for (std::size_t slot : inputs.slot)
        manifest.run_files.push_back(identities[slot]);
    for (const run_file_identity& identity : identities)
        inputs.bytes += identity.size;
}

// The refusals of a folder whose record of its inputs does not serve.
study_refusal unreadable_record(const std::string& folder, const std::string& why) {
    return {folder + "/" + kManifestName + " cannot be read: " + why};
}
study_refusal other_inputs(const std::string& folder, const std::string& difference) {
    return {folder + " was made from other inputs: " + difference +
            "; --force redoes the whole study from the new inputs"};
}

// How the folder stands to the inputs given now.
enum class folder_state { new_study, same_inputs, redo_from_new_inputs };

struct folder_comparison {
    folder_state state = folder_state::new_study;
    // The same inputs under new modification times (or with hashes taken
    // now): the record of the inputs and the index are written again.
    bool record_again = false;
    std::optional<study_manifest> made_from;
};

// The descriptor of each list line's run file.
std::vector<int> descriptors_by_line(const study_inputs& inputs) {
    std::vector<int> fds;
    for (std::size_t slot : inputs.slot)
        fds.push_back(inputs.open[slot].get());
    return fds;
}

// How the folder (open as `dir`, or absent) stands to the inputs; the inputs
// take the content hashes the folder kept of them.
folder_comparison compare_with_folder(const study_options& options, const study_dir* dir,
                                      study_inputs& inputs) {
    folder_comparison comparison;
    if (dir == nullptr) return comparison;
    std::string why;
    comparison.made_from = read_manifest(dir->descriptor(), why);
    if (!comparison.made_from && !why.empty()) throw unreadable_record(options.folder, why);
    if (!comparison.made_from) {
        // Results without a record of their inputs cannot be told current.
        if (holds_study_results(options.folder)) {
            if (options.force) {
                comparison.state = folder_state::redo_from_new_inputs;
                return comparison;
            }
            throw study_refusal{options.folder +
                                " holds study results but no record of the inputs they were "
                                "made from; --force redoes the whole study from these inputs"};
        }
        return comparison;
    }
    const input_check check = check_inputs(*comparison.made_from, inputs.manifest,
                                           descriptors_by_line(inputs), options.verify_inputs);
    if (!check.difference.empty()) {
        if (!options.force) throw other_inputs(options.folder, check.difference);
        comparison.state = folder_state::redo_from_new_inputs;
        return comparison;
    }
    for (std::size_t k = 0; k < inputs.slot.size(); ++k)
        inputs.identities[inputs.slot[k]].content_hash = inputs.manifest.run_files[k].content_hash;
    comparison.state = folder_state::same_inputs;
    comparison.record_again = check.record_again;
    return comparison;
}

// The faults of a pass over the run files that stop the study, file by file
// in the order of the list's distinct names.
void check_pass(const study_inputs& inputs, const std::vector<scan_end>& ends,
                const std::vector<int>& read_errors) {
    for (std::size_t i = 0; i < inputs.distinct.size(); ++i) {
        const std::string& name = inputs.distinct[i];
        const file_index& index = inputs.indexes[i];
        if (ends[i] == scan_end::read_error) {
            throw study_refusal{name + " could not be read: " + std::strerror(read_errors[i])};
        }
        if (ends[i] == scan_end::stopped) continue;
        if (!index.has_header) throw study_refusal{hint_text(app::hint_no_header(name))};
        if (index.blocks.empty()) {
            throw study_refusal{name + " holds no record: no line after its header has a " +
                                "record number in columns 1-6"};
        }
    }
}

// Every record some run file holds, as far as the indexes go.
std::set<std::int32_t> held_records(const std::vector<file_index>& indexes) {
    std::set<std::int32_t> held;
    for (const auto& index : indexes)
        for (const block_span& span : index.blocks)
            held.insert(span.record);
    return held;
}

// The index the folder keeps, when it is one of the run files `identities`.
bool load_kept_index(const std::string& folder, const std::vector<run_file_identity>& identities,
                     study_inputs& inputs) {
    std::ifstream in(folder + "/" + kIndexName, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    auto indexes = parse_index(text.str(), identities);
    if (!indexes) return false;
    inputs.indexes = std::move(*indexes);
    return true;
}

// Keeps the index of a whole pass in the folder; throws environment_error
// when it cannot be written.
void keep_index(study_dir& dir, const study_inputs& inputs) {
    study_dir::replacement out(dir, kIndexName);
    index_text(inputs.identities, inputs.indexes, [&](const std::string& text) { out.put(text); });
    out.commit();
}

// Puts the record of the inputs in a folder of a new study (or one made from
// the same inputs), unless another run put it there first.
void write_first_manifest(const study_options& options, study_dir& dir,
                          const study_manifest& manifest) {
    // Whether this run put it there or another run did first (or, where the
    // file system offers no way to put a file only where there is none,
    // replaced it just after), the record there must be of these inputs.
    write_manifest(dir.descriptor(), dir.temporary_name(kManifestName), manifest, false);
    std::string why;
    const auto made_from = read_manifest(dir.descriptor(), why);
    if (!made_from) throw unreadable_record(options.folder, why);
    const std::string difference = input_difference(*made_from, manifest);
    if (!difference.empty()) throw other_inputs(options.folder, difference);
}

enum class record_end { ok, failed, left, environment, inputs_changed };

struct record_result {
    record_end end = record_end::left;
    failed_record failure;  // for `failed`
    // For `environment`: what went wrong, and whether it was a lack of room.
    std::string trouble;
    bool no_room = false;
};

record_result environment_trouble(std::int32_t record, const std::string& what, bool no_room) {
    record_result result;
    result.end = record_end::environment;
    result.trouble = "record " + std::to_string(record) + ": " + what;
    result.no_room = no_room;
    return result;
}

// What a record's run needs from the run around it: whether the run files are
// still those the study identified, and a call made just before a completed
// record goes into the folder (the first one clears a study redone from new
// inputs).
struct record_checks {
    std::function<bool()> inputs_unchanged;
    std::function<void()> before_publishing;
};

// Summarises one record into a temporary folder and publishes it whole. A
// failure of the system beneath (no room, an I/O error, a plotter that could
// not draw) leaves the record as the folder had it.
record_result summarise_one(record_worker& worker, block_source& source, study_dir& dir,
                            const study_options& options, std::int32_t record,
                            const record_checks& checks) {
    std::string temporary;
    record_result result;
    try {
        temporary = dir.make_temporary(record);
        record_outcome outcome;
        {
            descriptor folder(
                ::openat(dir.descriptor(), temporary.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (folder.get() < 0) throw_environment_error("cannot open " + temporary, errno);
            outcome = worker.summarise(record, source, folder.get(), options.tables);
        }
        bool goes_on = true;  // to the folder, as ok or failed
        if (outcome.environment) {
            goes_on = false;
            const int error = outcome.error_number;
            result =
                environment_trouble(record, outcome.message, error == ENOSPC || error == EDQUOT);
        } else if (outcome.ok && options.plots) {
            // The figure is part of the folder: drawn before it is published.
            const std::string in = dir.path() + "/" + temporary + "/";
            plot_outcome plot = run_plotter(
                options.plotter, {in + std::string(app::kSummaryName), "-o", in + "summary.png",
                                  "--title", "Record " + std::to_string(record)});
            if (plot.how == plot_outcome::end::signalled) {
                goes_on = false;
            } else if (plot.how == plot_outcome::end::failed) {
                goes_on = false;
                result = environment_trouble(record, "its figure: " + plot.message, false);
            } else {
                pass_on(plot.message);
            }
        }
        if (goes_on) {
            if (!checks.inputs_unchanged()) {
                result.end = record_end::inputs_changed;
            } else {
                if (outcome.ok) {
                    checks.before_publishing();
                    dir.publish(temporary, record);
                    return {record_end::ok, {}, {}, false};
                }
                result.end = record_end::failed;
                result.failure = {outcome.models, outcome.message};
            }
        }
    } catch (const environment_error& e) {
        result = environment_trouble(record, e.what(), e.no_room());
    } catch (const std::exception& e) {
        result = environment_trouble(record, e.what(), false);
    }
    if (!temporary.empty()) dir.discard(temporary);
    return result;
}

// The records the study holds and their outcome, for the closing line.
struct record_counts {
    std::int64_t complete = 0, failed = 0, absent = 0, left = 0;
};

std::string counts_text(const record_counts& c) {
    return "records: " + std::to_string(c.complete) + " complete, " + std::to_string(c.failed) +
           " failed, " + std::to_string(c.absent) + " absent, " + std::to_string(c.left) + " left";
}

const char* signal_name(int number) {
    return number == SIGINT ? "SIGINT" : number == SIGTERM ? "SIGTERM" : "a signal";
}

// The coordinates given on the command line, read before anything else so
// that a fault in them is told at once.
std::optional<coordinate_table> given_coordinates(const study_options& options) {
    if (options.coordinates_file.empty()) return std::nullopt;
    try {
        return read_coordinates(options.coordinates_file);
    } catch (const coordinates_error& e) {
        throw study_refusal{e.what()};
    }
}

// The coordinates the study's files will carry: those given, else those the
// folder keeps; every record that completed must have them (one that failed
// has no place in the files that need them).
std::optional<coordinate_table> coordinates_for(const study_options& options,
                                                std::optional<coordinate_table> given,
                                                const std::set<std::int32_t>& completed) {
    std::string name = options.coordinates_file;
    if (!given) {
        name = options.folder + "/" + kCoordinatesName;
        std::error_code error;
        if (!fs::exists(name, error)) return std::nullopt;
        try {
            given = read_coordinates(name);
        } catch (const coordinates_error& e) {
            throw study_refusal{e.what()};
        }
    }
    std::string without =
        records_without_coordinates(*given, {completed.begin(), completed.end()}, name);
    if (!without.empty()) {
        // Blank columns 1-6 read as 0: a blank line in a run file makes record 0.
        if (completed.count(0) != 0 && given->find(0) == given->end())
            without += " (record 0 is what columns 1-6 read as when they are blank)";
        if (options.coordinates_file.empty()) without += "; give them with --coords FILE";
        throw study_refusal{without};
    }
    return given;
}

// The settings of the study files: the coordinates (given or kept, checked
// by coordinates_for) and the years given now, else those kept.
study_settings settings_for(const study_options& options, const study_dir& dir,
                            std::optional<coordinate_table> coordinates) {
    study_settings settings;
    settings.coordinates = std::move(coordinates);
    settings.keep = !options.coordinates_file.empty() || options.years.has_value();
    try {
        settings.years = options.years ? options.years : dir.kept_years();
    } catch (const std::runtime_error& e) {
        throw study_refusal{e.what()};
    }
    return settings;
}

// The distinct run files of a record of the inputs, in the order the list
// first names them (the order of the index).
std::vector<run_file_identity> distinct_files(const study_manifest& manifest) {
    std::vector<run_file_identity> files;
    std::set<std::string> named;
    for (const run_file_identity& file : manifest.run_files)
        if (named.insert(file.name).second) files.push_back(file);
    return files;
}

// The kept index of run files that only took new times, written again with
// them; an index that does not serve is left to the next run.
void retime_kept_index(study_dir& dir, const study_manifest& was, const study_manifest& now) {
    study_inputs inputs;
    if (!load_kept_index(dir.path(), distinct_files(was), inputs)) return;
    inputs.identities = distinct_files(now);
    keep_index(dir, inputs);
}

// Whether the run files a study folder records are still those it was made
// from, looked up by their names as the study read them; the reason when not.
// Files whose time alone changed are hashed whole, and their new times kept.
std::optional<std::string> changed_inputs(study_dir& dir, const study_manifest& made_from) {
    study_manifest now = made_from;
    std::map<std::string, descriptor> open;
    std::vector<int> fds;
    for (std::size_t k = 0; k < made_from.run_files.size(); ++k) {
        const std::string& name = made_from.run_files[k].name;
        auto found = open.find(name);
        if (found == open.end()) {
            // Where the study found it, else from here (a study moved with its files).
            const bool relative = !name.empty() && name.front() != '/';
            descriptor fd;
            if (relative && !made_from.run_folder.empty()) {
                fd = descriptor(
                    ::open((made_from.run_folder + "/" + name).c_str(), O_RDONLY | O_CLOEXEC));
            }
            if (!fd.is_open()) fd = descriptor(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
            if (!fd.is_open()) {
                // A folder moved away from its run files: nothing to compare
                // with, and nothing that says they changed.
                tell("the run files cannot be checked (" + name + ": " + std::strerror(errno) +
                     "): the study files describe the folder as it stands");
                return std::nullopt;
            }
            found = open.emplace(name, std::move(fd)).first;
        }
        fds.push_back(found->second.get());
        if (int error = identify_run_file(fds.back(), name, now.run_files[k]); error != 0)
            return name + " could not be read: " + std::strerror(error);
    }
    const input_check check = check_inputs(made_from, now, fds, false);
    if (!check.difference.empty()) return check.difference;
    if (check.record_again) {
        now.records = made_from.records;
        write_manifest(dir.descriptor(), dir.temporary_name(kManifestName), now, true);
        retime_kept_index(dir, made_from, now);
    }
    return std::nullopt;
}

}  // namespace

int collect_study(const study_options& options) {
    const std::string& folder = options.folder;
    std::error_code error;
    if (!fs::exists(folder, error)) return say(folder + " does not exist", app::kExitBadInput);
    if (!fs::is_directory(folder, error))
        return say(folder + " is not a study folder", app::kExitBadInput);
    descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.is_open())
        return say("cannot open " + folder + ": " + std::strerror(errno), app::kExitBadInput);
    std::string why;
    if (!read_manifest(fd.get(), why)) {
        if (why.empty()) why = "it has no " + std::string(kManifestName);
        return say(folder + " is not a study folder: " + why, app::kExitBadInput);
    }
    try {
        study_dir dir(folder);
        if (!dir.lock(
                folder_lock::mode::shared, [](const std::string& text) { tell(text); },
                [&] {
                    return options.stop_signal != nullptr && options.stop_signal->load() != 0;
                })) {
            const int number = options.stop_signal->load();
            return say(
                std::string("stopped by ") + signal_name(number) + " before writing anything",
                app::exit_status_for_signal(number));
        }
        // Read again under the lock: a run that redid the study may have
        // replaced it meanwhile.
        const auto manifest = read_manifest(dir.descriptor(), why);
        if (!manifest) return say(folder + " is not a study folder: " + why, app::kExitBadInput);
        if (auto changed = changed_inputs(dir, *manifest)) {
            return say(*changed + "; the study files were not rewritten", app::kExitBadInput);
        }
        // The record of the inputs names the records once a run has read the
        // run files to their end; before that only what the folder holds is
        // known, and the study cannot be called complete.
        std::vector<std::int32_t> held = manifest->records;
        const bool all_known = !held.empty();
        const std::set<std::int32_t> completed = dir.completed_records();
        if (!all_known) {
            std::set<std::int32_t> found = completed;
            for (const auto& [record, failure] : dir.failures())
                found.insert(record);
            held.assign(found.begin(), found.end());
        }
        const std::optional<coordinate_table> coordinates =
            coordinates_for(options, given_coordinates(options), completed);
        const study_settings settings = settings_for(options, dir, coordinates);
        const study_files_written written =
            write_study_files(dir, held, settings, {manifest->list_file, options.command});
        const status_counts& counts = written.counts;
        if (!written.netcdf_failure.empty()) tell(written.netcdf_failure);
        tell("records: " + std::to_string(counts.ok) + " ok, " + std::to_string(counts.failed) +
             " failed, " + std::to_string(counts.missing) + " missing" +
             (all_known ? "" : ", and those of the run files not read to their end yet") +
             "; see " + folder + "/study_status.csv");
        if (!written.netcdf_failure.empty()) return app::kExitBadInput;
        return counts.complete() && all_known ? app::kExitSuccess : app::kExitIncomplete;
    } catch (const study_refusal& refusal) {
        return say(refusal.message, app::kExitBadInput);
    } catch (const std::exception& e) {
        return say(e.what(), app::kExitBadInput);
    }
}

namespace {

// One run of a study, in its steps: the inputs read and compared with the
// folder; one pass over the run files that summarises the records as their
// blocks go by (or, with a kept index, reads of just the records' blocks);
// the records the pass could not keep whole read from the index; the study
// files; the closing line.
class study_run {
  public:
    explicit study_run(const study_options& options) : options_(options) {}

    int run() {
        if (auto status = prepare()) return *status;
        if (indexed_) {
            summarise_from_index();
        } else if (!halted()) {
            if (auto status = pass_over_run_files()) return *status;
        }
        return finish();
    }

    int index_only() {
        if (auto status = prepare()) return *status;
        const std::string kept = options_.folder + "/" + kIndexName;
        if (!indexed_) {
            if (auto status = pass_over_run_files()) return *status;
            if (!whole_pass_) return stopped_line("before writing anything");
        }
        return say((indexed_ ? kept + " was up to date: " : kept + ": ") +
                       std::to_string(inputs_.manifest.records.size()) + " records in " +
                       std::to_string(inputs_.distinct.size()) + " run files",
                   app::kExitSuccess);
    }

  private:
    bool stopped() const {
        return options_.stop_signal != nullptr && options_.stop_signal->load() != 0;
    }
    // No new record starts: a signal came, the disk is full or a run file
    // changed.
    bool halted() const { return stopped() || no_room_ || changed_; }
    int stopped_line(const std::string& what) const {
        return say(std::string("stopped by ") + signal_name(options_.stop_signal->load()) + " " +
                       what + "; the same command goes on where it stopped",
                   app::exit_status_for_signal(options_.stop_signal->load()));
    }

    // The folder, when it is there, locked: shared with other runs, or alone
    // by one that may redo the study from new inputs.
    void lock_folder(folder_lock::mode how) {
        if (!dir_) dir_ = std::make_unique<study_dir>(options_.folder);
        // Taken once, in the mode the run needs from its start (see prepare).
        if (dir_->locked()) return;
        if (!dir_->lock(
                how, [](const std::string& text) { tell(text); }, [this] { return stopped(); })) {
            throw lock_abandoned{};
        }
    }
    struct lock_abandoned {};

    // The inputs read and checked; with a kept index of them, the folder
    // opened and the records known. A status when the study ends here.
    std::optional<int> prepare() {
        try {
            given_ = given_coordinates(options_);
            read_list(options_, inputs_);
            if (stopped()) return stopped_line("before writing anything");
            open_run_files(inputs_);
            check_folder_writable(options_.folder);
            identify_inputs(options_, inputs_);
            if (stopped()) return stopped_line("before writing anything");
            std::error_code error;
            if (fs::is_directory(options_.folder, error)) {
                lock_folder(options_.force ? folder_lock::mode::alone : folder_lock::mode::shared);
            }
            const folder_comparison comparison = compare_with_folder(options_, dir_.get(), inputs_);
            state_ = comparison.state;
            // Only a study redone from new inputs clears the folder: the rest share it.
            if (dir_ && options_.force && state_ != folder_state::redo_from_new_inputs)
                dir_->share_lock();
            counts_.bytes_total = inputs_.bytes;
            if (comparison.record_again) {
                // The same bytes under new times (or hashed now where no hash
                // was kept): the index of them still serves, and both records
                // of them take the new times and hashes.
                study_manifest made_from = *comparison.made_from;
                indexed_ = load_kept_index(options_.folder, identities_of(made_from), inputs_);
                made_from.run_files = inputs_.manifest.run_files;
                write_manifest(dir_->descriptor(), dir_->temporary_name(kManifestName), made_from,
                               true);
                if (indexed_) keep_index(*dir_, inputs_);
            } else if (state_ == folder_state::same_inputs) {
                indexed_ = load_kept_index(options_.folder, inputs_.identities, inputs_);
            }
            if (indexed_) {
                whole_pass_ = true;
                held_ = held_records(inputs_.indexes);
                inputs_.manifest.records.assign(held_.begin(), held_.end());
            }
            if (state_ == folder_state::same_inputs) open_folder_now();
        } catch (const lock_abandoned&) {
            return stopped_line("before writing anything");
        } catch (const study_refusal& refusal) {
            return say(refusal.message, app::kExitBadInput);
        } catch (const environment_error& e) {
            return say(e.what(), app::kExitBadInput);
        }
        files_.list = *inputs_.list;
        files_.table_name = inputs_.table_name;
        files_.slot = inputs_.slot;
        return std::nullopt;
    }

    // The identities of the distinct run files as `manifest` has them.
    std::vector<run_file_identity> identities_of(const study_manifest& manifest) const {
        std::vector<run_file_identity> identities(inputs_.distinct.size());
        for (std::size_t k = 0; k < inputs_.slot.size(); ++k)
            identities[inputs_.slot[k]] = manifest.run_files[k];
        return identities;
    }

    // Makes or opens the folder and puts the record of its inputs there; a
    // study redone from new inputs keeps the old record and results until its
    // first record's outcome goes in (clear_for_new_inputs).
    void open_folder_now() {
        lock_folder(state_ == folder_state::redo_from_new_inputs ? folder_lock::mode::alone
                                                                 : folder_lock::mode::shared);
        if (state_ == folder_state::redo_from_new_inputs) {
            clear_pending_ = true;
        } else {
            write_first_manifest(options_, *dir_, inputs_.manifest);
        }
        opened_ = true;
    }

    // The folder, opened when the first record is ready to go there: a study
    // that a pass finds at fault writes nothing. False when it cannot be.
    bool open_folder() {
        std::lock_guard<std::mutex> hold(lock_);
        if (opened_) return true;
        if (refused_ || trouble_) return false;
        try {
            open_folder_now();
            opened_by_pass_ = true;
            return true;
        } catch (const lock_abandoned&) {
            return false;
        } catch (const study_refusal& refusal) {
            refused_ = refusal;
        } catch (const environment_error& e) {
            note_trouble(e.what(), e.no_room());
        } catch (const std::exception& e) {
            note_trouble(e.what(), false);
        }
        return false;
    }

    // A study redone from new inputs keeps the old results until its first
    // record completes, or its pass ends whole: then they go, the record of the
    // new inputs comes in, and the failures met so far are kept. A study the
    // new inputs cannot make (refused after the pass) removes nothing.
    void clear_for_new_inputs() {
        if (!clear_pending_) return;
        std::lock_guard<std::mutex> hold(clearing_);
        if (!clear_pending_) return;
        try {
            dir_->clear_results();
        } catch (const environment_error&) {
            throw;
        } catch (const std::runtime_error& e) {
            throw environment_error(e.what(), EIO);
        }
        write_manifest(dir_->descriptor(), dir_->temporary_name(kManifestName), inputs_.manifest,
                       true);
        clear_pending_ = false;
        for (const auto& [record, failure] : failures_held_)
            keep_failure(record, failure);
        failures_held_.clear();
    }

    // Keeps a record's failure in the folder, or until the folder is cleared.
    void keep_failure(std::int32_t record, const failed_record& failure) {
        if (clear_pending_) {
            std::lock_guard<std::mutex> hold(clearing_);
            if (clear_pending_) {
                failures_held_[record] = failure;
                return;
            }
        }
        try {
            dir_->keep_failure(record, failure);
        } catch (const environment_error& e) {
            // The status rows of this run still say why it failed.
            std::lock_guard<std::mutex> hold(lock_);
            unkept_[record] = failure;
            note_trouble(e.what(), e.no_room());
        }
    }

    // Whether every run file is still as the study identified it, asked
    // before each record is published; the first that is not is noted, and
    // no new record starts.
    bool inputs_unchanged() { return !any_file_changed({}); }

    // A failure of the environment: told once at the end, the first as it came.
    void note_trouble(const std::string& what, bool no_room) {
        if (!trouble_) trouble_ = what;
        if (no_room) no_room_ = true;
    }

    bool wanted(std::int32_t record, const study_dir* known) const {
        return options_.records.covers(record) &&
               (options_.force || known == nullptr ||
                !known->complete(record, options_.tables, inputs_.table_name, options_.plots));
    }

    // Summarises one record and counts it.
    void summarise(record_worker& worker, block_source& source, std::int32_t record) {
        const record_checks checks{[this] { return inputs_unchanged(); },
                                   [this] { clear_for_new_inputs(); }};
        record_result result = summarise_one(worker, source, *dir_, options_, record, checks);
        switch (result.end) {
            case record_end::ok:
                break;
            case record_end::left:
            case record_end::inputs_changed:
                return;
            case record_end::environment: {
                std::lock_guard<std::mutex> hold(lock_);
                note_trouble(result.trouble, result.no_room);
                return;
            }
            case record_end::failed:
                keep_failure(record, result.failure);
                break;
        }
        {
            std::lock_guard<std::mutex> hold(lock_);
            handled_.insert(record);
        }
        ++counts_.records_done;
    }

    // One pass over every run file: the records wanted are summarised as soon
    // as every file has given its block; the indexes are kept. A status when
    // the study ends here.
    std::optional<int> pass_over_run_files() {
        stream_settings settings;
        for (std::size_t i = 0; i < inputs_.distinct.size(); ++i) {
            settings.descriptors.push_back(inputs_.open[i].get());
            settings.sizes.push_back(inputs_.identities[i].size);
        }
        // Only a folder of these inputs has records.
        const study_dir* known = state_ == folder_state::same_inputs ? dir_.get() : nullptr;
        const bool index_only = options_.index_only;
        settings.wanted = [this, known, index_only](std::int32_t record) {
            return !index_only && wanted(record, known);
        };
        settings.stopped = [this] { return halted(); };
        settings.bytes_read = &counts_.bytes_done;
        counts_.records_total = -1;  // known once the pass has ended
        block_stream stream(std::move(settings));
        {
            progress_line line(counts_, options_.progress && !index_only);
            {
                progress_updates updates(line, true);
                std::vector<std::thread> workers;
                for (unsigned t = 0; t < options_.jobs; ++t) {
                    workers.emplace_back([this, &stream] {
                        record_worker worker(files_);
                        streamed_record record;
                        while (stream.next(record)) {
                            if (halted()) {
                                // The records in hand are finished, no more.
                            } else if (open_folder()) {
                                streamed_blocks source(record);
                                summarise(worker, source, record.record);
                            } else {
                                stream.halt();
                            }
                            stream.done(record);
                        }
                    });
                }
                for (auto& worker : workers)
                    worker.join();
                stream.finish();
            }
            line.finish();
        }
        inputs_.indexes = std::move(stream.indexes());
        if (changed_ || any_file_changed(stream.ends())) return changed_during_pass();
        try {
            check_pass(inputs_, stream.ends(), stream.read_errors());
        } catch (const study_refusal& refusal) {
            return say(refusal.message, app::kExitBadInput);
        }
        if (refused_) return say(refused_->message, app::kExitBadInput);
        whole_pass_ = std::all_of(stream.ends().begin(), stream.ends().end(),
                                  [](scan_end end) { return end == scan_end::whole; });
        held_ = held_records(inputs_.indexes);
        if (!whole_pass_) return std::nullopt;  // stopped: what it met so far

        for (std::size_t i = 0; i < inputs_.distinct.size(); ++i) {
            // A hash kept of the file before: the bytes read now must be those.
            const std::string& kept = inputs_.identities[i].content_hash;
            if (!kept.empty() && kept != inputs_.indexes[i].content_hash) {
                return say(inputs_.distinct[i] +
                               " changed: its contents differ from those the study was made "
                               "from, under the same size and time; --force redoes the whole "
                               "study from the new inputs",
                           app::kExitBadInput);
            }
            inputs_.identities[i].content_hash = inputs_.indexes[i].content_hash;
        }
        for (std::size_t k = 0; k < inputs_.slot.size(); ++k)
            inputs_.manifest.run_files[k].content_hash =
                inputs_.identities[inputs_.slot[k]].content_hash;
        inputs_.manifest.records.assign(held_.begin(), held_.end());
        if (!open_folder()) return folder_not_opened();
        try {
            clear_for_new_inputs();
            keep_records_and_hashes();
            keep_index(*dir_, inputs_);
        } catch (const environment_error& e) {
            note_trouble(e.what(), e.no_room());
            // Without the index a later run reads all the files again; no more.
            if (index_only) return say(e.what(), app::kExitBadInput);
        } catch (const std::exception& e) {
            return say(e.what(), app::kExitBadInput);
        }
        if (!index_only) summarise_from_index();
        return std::nullopt;
    }

    // Why the folder could not be opened, and the status.
    int folder_not_opened() const {
        if (stopped()) return stopped_line("before writing anything");
        if (refused_) return say(refused_->message, app::kExitBadInput);
        return say(trouble_ ? *trouble_ : "the study folder could not be opened",
                   app::kExitBadInput);
    }

    // The record of the inputs names every record they hold and the hash of
    // every file; it keeps the options of the run that made the study. One
    // that cannot be read is left as it is.
    void keep_records_and_hashes() {
        std::string why;
        std::optional<study_manifest> kept = read_manifest(dir_->descriptor(), why);
        if (!why.empty()) return;
        study_manifest manifest = kept ? *kept : inputs_.manifest;
        if (kept && !kept->records.empty() && manifest_hashes_same(*kept)) return;
        manifest.records = inputs_.manifest.records;
        manifest.run_files = inputs_.manifest.run_files;
        write_manifest(dir_->descriptor(), dir_->temporary_name(kManifestName), manifest, true);
    }

    bool manifest_hashes_same(const study_manifest& kept) const {
        if (kept.run_files.size() != inputs_.manifest.run_files.size()) return false;
        for (std::size_t k = 0; k < kept.run_files.size(); ++k)
            if (kept.run_files[k].content_hash != inputs_.manifest.run_files[k].content_hash)
                return false;
        return true;
    }

    // A run file changed while the study read it: nothing more is published,
    // and the study ends here.
    int changed_during_pass() {
        return say(changed_name_ +
                       " changed while calver_study read it (its size or modification time is "
                       "not what it was when the study began): no record read from it after the "
                       "change was kept, nor its index; once it is complete, --force redoes the "
                       "study from it",
                   app::kExitBadInput);
    }

    // Whether a run file is no longer as the study identified it, or a pass
    // that read it to its end found another size; the first such is noted.
    bool any_file_changed(const std::vector<scan_end>& ends) {
        for (std::size_t i = 0; i < inputs_.distinct.size(); ++i) {
            const run_file_identity& id = inputs_.identities[i];
            const bool read_whole = i < ends.size() && ends[i] == scan_end::whole;
            if (same_size_and_time(inputs_.open[i].get(), id) &&
                (!read_whole || inputs_.indexes[i].size == id.size))
                continue;
            std::lock_guard<std::mutex> hold(lock_);
            if (changed_name_.empty()) changed_name_ = inputs_.distinct[i];
            changed_ = true;
            return true;
        }
        return false;
    }

    // The selected records not summarised yet (the pass could not keep their
    // blocks whole, or no file holds them), read at the places the index gives.
    void summarise_from_index() {
        const std::vector<std::int32_t> selected = options_.records.records(held_);
        std::vector<std::int32_t> pending;
        for (std::int32_t record : selected) {
            if (handled_.count(record) != 0) continue;
            if (options_.force || state_ != folder_state::same_inputs ||
                !dir_->complete(record, options_.tables, inputs_.table_name, options_.plots))
                pending.push_back(record);
        }
        counts_.records_total = static_cast<std::int64_t>(selected.size());
        counts_.records_done = static_cast<std::int64_t>(selected.size() - pending.size());
        if (pending.empty() || halted() || !open_folder()) return;

        std::vector<const file_index*> indexes;
        std::vector<int> descriptors;
        for (std::size_t i = 0; i < inputs_.distinct.size(); ++i) {
            indexes.push_back(&inputs_.indexes[i]);
            descriptors.push_back(inputs_.open[i].get());
        }
        progress_line line(counts_, options_.progress);
        {
            progress_updates updates(line, false);
            std::vector<std::unique_ptr<record_worker>> workers(options_.jobs);
            std::vector<std::unique_ptr<indexed_blocks>> sources(options_.jobs);
            in_parallel(options_.jobs, pending.size(), [&](unsigned t, std::size_t i) {
                if (halted()) return;
                if (!workers[t]) {
                    workers[t] = std::make_unique<record_worker>(files_);
                    sources[t] = std::make_unique<indexed_blocks>(indexes, descriptors);
                }
                sources[t]->start(pending[i]);
                summarise(*workers[t], *sources[t], pending[i]);
            });
        }
        line.finish();
    }

    // The study files, the study's figures and the closing line.
    int finish() {
        // The records are summarised: the indexes (megabytes in a study of many
        // records) are not needed for the rest, nor in the netCDF writer's
        // process, which starts as a copy of this one.
        std::vector<file_index>().swap(inputs_.indexes);
        if (changed_ || any_file_changed({})) return changed_during_pass();
        if (refused_) return say(refused_->message, app::kExitBadInput);
        if (!opened_ || clear_pending_) {
            // Nothing of this run went into the folder.
            if (trouble_) {
                return environment_line(
                    clear_pending_ ? "before the new inputs' study replaced the earlier one"
                                   : "before writing anything");
            }
            if (stopped()) return stopped_line("before writing anything");
            if (!open_folder()) return folder_not_opened();
            try {
                clear_for_new_inputs();
            } catch (const environment_error& e) {
                note_trouble(e.what(), e.no_room());
                return environment_line("before writing anything");
            }
        }
        if (!whole_pass_) {
            // Stopped during the pass: it wrote nothing, or the records it
            // finished, which the study files describe beside those the folder
            // already knew.
            if (handled_.empty() && !opened_by_pass_ && !trouble_) {
                return stopped_line("before writing anything");
            }
            std::string why;
            auto kept = read_manifest(dir_->descriptor(), why);
            if (kept) held_.insert(kept->records.begin(), kept->records.end());
            all_known_ = kept && !kept->records.empty();
        }
        study_settings settings;
        std::string netcdf_failure;
        try {
            const std::set<std::int32_t> completed = dir_->completed_records();
            coordinates_ = coordinates_for(options_, given_, completed);
            settings = settings_for(options_, *dir_, coordinates_);
            netcdf_failure = write_study_files(*dir_, {held_.begin(), held_.end()}, settings,
                                               {options_.list_file, options_.command}, unkept_)
                                 .netcdf_failure;
        } catch (const study_refusal& refusal) {
            // A pass cut short may not know every place yet: the run that
            // finishes it writes the study files.
            if (whole_pass_) return say(refusal.message, app::kExitBadInput);
        } catch (const environment_error& e) {
            note_trouble(e.what(), e.no_room());
        } catch (const std::exception& e) {
            return say(e.what(), app::kExitBadInput);
        }

        const record_counts outcome = count_outcomes();
        if (trouble_) {
            return environment_line("with " + counts_text(outcome) +
                                    (all_known_ ? "" : ", more in the run files not read yet"));
        }
        if (stopped()) {
            return stopped_line(
                "with " + counts_text(outcome) +
                (all_known_ ? "" : ", more in the part of the run files not read yet"));
        }

        int status =
            outcome.failed == 0 && outcome.left == 0 ? app::kExitSuccess : app::kExitIncomplete;
        if (options_.plots && !dir_->completed_records().empty() && !draw_study_figures(settings))
            status = app::kExitBadInput;
        if (!netcdf_failure.empty()) {
            tell(netcdf_failure);
            status = app::kExitBadInput;
        }
        tell(counts_text(outcome) + "; see " + dir_->path() + "/study_status.csv");
        return status;
    }

    record_counts count_outcomes() const {
        const std::vector<std::int32_t> selected = options_.records.records(held_);
        record_counts outcome;
        // Numbers no run file holds are known only once the files are read.
        outcome.absent = all_known_ ? options_.records.absent(held_) : 0;
        if (!dir_) return outcome;
        const std::set<std::int32_t> completed = dir_->completed_records();
        std::map<std::int32_t, failed_record> failures = dir_->failures();
        failures.insert(unkept_.begin(), unkept_.end());
        for (std::int32_t record : selected) {
            if (completed.count(record) != 0) {
                ++outcome.complete;
            } else if (failures.count(record) != 0) {
                ++outcome.failed;
            } else {
                ++outcome.left;
            }
        }
        return outcome;
    }

    // The end of a run that the environment cut short: its cause once, and
    // what the same command does later.
    int environment_line(const std::string& what) const {
        const std::string later = no_room_
                                      ? "no new record was started; the same command goes on once "
                                        "there is room"
                                      : "the same command goes on where it stopped";
        return say(*trouble_ + "; stopped " + what + ": " + later, app::kExitBadInput);
    }

    // The study's figures: by first year of the models, and skill through
    // time; with coordinates also the map of each record's latest model's VCE
    // median. False when one could not be drawn.
    bool draw_study_figures(const study_settings& settings) {
        const std::string& path = dir_->path();
        std::vector<std::pair<std::string, std::vector<std::string>>> figures = {
            {"the study figure", {"--study", path, "-o", path + "/study.png"}},
            {"the figure of skill through time",
             {"--study", path, "--through-time", "-o", path + "/study_through_time.png"}}};
        if (settings.coordinates) {
            figures.push_back(
                {"the map of VCE",
                 {"--study", path, "--map", "VCE", "-o", path + "/study_map_vce.png"}});
        }
        bool drawn = true;
        for (const auto& [what, arguments] : figures) {
            plot_outcome plot = run_plotter(options_.plotter, arguments);
            if (plot.how == plot_outcome::end::drawn) {
                pass_on(plot.message);
                continue;
            }
            tell(what + ": " +
                 (plot.message.empty() ? std::string("calver_plot was stopped") : plot.message));
            drawn = false;
        }
        return drawn;
    }

    const study_options& options_;
    study_inputs inputs_;
    study_files files_;
    progress_counts counts_;
    folder_state state_ = folder_state::new_study;
    std::optional<coordinate_table> given_;
    std::optional<coordinate_table> coordinates_;
    bool indexed_ = false;     // the folder's index of these run files serves
    bool whole_pass_ = false;  // every record the run files hold is known
    bool all_known_ = true;    // by the pass, or by the folder's record of its inputs
    std::set<std::int32_t> held_;
    std::unique_ptr<study_dir> dir_;  // once the folder is there, and locked

    std::mutex lock_;              // for what the workers share below
    bool opened_ = false;          // the record of the inputs is there (or waits for clearing)
    bool opened_by_pass_ = false;  // made or opened (and its record written) by the pass
    std::atomic<bool> clear_pending_{false};  // a redo from new inputs not yet begun
    std::mutex clearing_;
    std::map<std::int32_t, failed_record> failures_held_;  // until the folder is cleared
    std::optional<study_refusal> refused_;
    std::optional<std::string> trouble_;  // the first failure of the environment
    std::atomic<bool> no_room_{false};
    std::atomic<bool> changed_{false};  // a run file changed during the run
    std::string changed_name_;
    std::set<std::int32_t> handled_;
    std::map<std::int32_t, failed_record> unkept_;  // failures the folder could not keep
};

}  // namespace

int run_study(const study_options& options) {
    return options.index_only ? study_run(options).index_only() : study_run(options).run();
}

}  // namespace calver::study
