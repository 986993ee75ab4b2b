#include "study/study_run.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "app/hints.hpp"
#include "app/phases.hpp"
#include "app/statistics.hpp"
#include "study/coordinates.hpp"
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

constexpr std::string_view kPrefix = "calver_study: ";

// Why the study cannot run at all; it ends with status 2 and nothing written.
struct study_refusal {
    std::string message;
};

int say(const std::string& text, int status) {
    std::cerr << kPrefix << text << "\n";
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

// An open descriptor, closed with its owner.
class descriptor {
  public:
    descriptor() = default;
    explicit descriptor(int fd) : fd_(fd) {}
    ~descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    descriptor(descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    descriptor& operator=(descriptor&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    descriptor(const descriptor&) = delete;
    descriptor& operator=(const descriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_ = -1;
};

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
    std::vector<std::size_t> slot;      // per list line: its distinct file
    std::vector<std::string> distinct;  // the distinct names, as listed
    std::vector<descriptor> open;       // per distinct file
    std::vector<file_index> indexes;    // per distinct file
    study_manifest manifest;            // the inputs, the options, then the records
    std::int64_t bytes = 0;             // the distinct files' sizes together
};

// The extraction table's name, from the list file's final path component by
// the interactive program's rule; false when that leaves no distinct name.
bool table_name_for(const std::string& list_file, std::string& name) {
    std::size_t slash = list_file.rfind('/');
    app::name_buffer list, table;
    list.assign(slash == std::string::npos ? list_file : list_file.substr(slash + 1));
    if (!app::derive_table_name(list, table)) return false;
    std::string_view text = table.trimmed();
    text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
    name.assign(text);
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
    manifest.tables = options.tables;
    manifest.plots = options.plots;
    std::vector<run_file_identity> identities(inputs.distinct.size());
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

folder_state compare_with_folder(const study_options& options, const study_manifest& now) {
    std::error_code error;
    if (!fs::is_directory(options.folder, error)) return folder_state::new_study;
    descriptor folder(::open(options.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) {
        throw study_refusal{"cannot open " + options.folder + ": " + std::strerror(errno)};
    }
    std::string why;
    const auto made_from = read_manifest(folder.get(), why);
    if (!made_from && !why.empty()) {
        throw unreadable_record(options.folder, why);
    }
    if (!made_from) {
        // Results without a record of their inputs cannot be told current.
        if (holds_study_results(options.folder)) {
            if (options.force) return folder_state::redo_from_new_inputs;
            throw study_refusal{options.folder +
                                " holds study results but no record of the inputs they were "
                                "made from; --force redoes the whole study from these inputs"};
        }
        return folder_state::new_study;
    }
    const std::string difference = input_difference(*made_from, now);
    if (difference.empty()) return folder_state::same_inputs;
    if (options.force) return folder_state::redo_from_new_inputs;
    throw other_inputs(options.folder, difference);
}

// Indexes every distinct run file; false when a stop signal ended it early.
bool index_run_files(const study_options& options, study_inputs& inputs, progress_counts& counts,
                     progress_line& line) {
    auto stopped = [&] { return options.stop_signal != nullptr && options.stop_signal->load(); };
    inputs.indexes.assign(inputs.distinct.size(), {});
    std::vector<int> read_errors(inputs.distinct.size(), 0);
    {
        progress_updates updates(line, true);
        in_parallel(options.jobs, inputs.distinct.size(), [&](unsigned, std::size_t i) {
            inputs.indexes[i] = index_run_file(
                inputs.distinct[i],
                [&](std::int64_t bytes) {
                    counts.bytes_done += bytes;
                    return !stopped();
                },
                read_errors[i]);
        });
    }
    if (stopped()) return false;
    for (std::size_t i = 0; i < inputs.distinct.size(); ++i) {
        const std::string& name = inputs.distinct[i];
        const file_index& index = inputs.indexes[i];
        if (!index.opened) {
            throw study_refusal{name + " could not be opened: " + std::strerror(index.open_error)};
        }
        if (read_errors[i] != 0) {
            throw study_refusal{name + " could not be read: " + std::strerror(read_errors[i])};
        }
        if (!index.has_header) throw study_refusal{hint_text(app::hint_no_header(name))};
        if (index.blocks.empty()) {
            throw study_refusal{name + " holds no record: no line after its header has a " +
                                "record number in columns 1-6"};
        }
    }
    std::set<std::int32_t> held;
    for (const auto& index : inputs.indexes)
        for (const auto& [record, span] : index.blocks)
            held.insert(record);
    inputs.manifest.records.assign(held.begin(), held.end());
    return true;
}

// Opens (or makes) the study folder and puts the record of its inputs there.
std::unique_ptr<study_dir> open_study(const study_options& options, const study_manifest& manifest,
                                      folder_state state) {
    std::unique_ptr<study_dir> dir;
    try {
        dir = std::make_unique<study_dir>(options.folder);
        const std::string temporary = dir->temporary_name(kManifestName);
        if (state == folder_state::redo_from_new_inputs) {
            dir->clear_results();
            write_manifest(dir->descriptor(), temporary, manifest, true);
        } else if (!write_manifest(dir->descriptor(), temporary, manifest, false)) {
            // Another run put its record there first: the same inputs, or none.
            std::string why;
            const auto made_from = read_manifest(dir->descriptor(), why);
            if (!made_from) throw unreadable_record(options.folder, why);
            const std::string difference = input_difference(*made_from, manifest);
            if (!difference.empty()) throw other_inputs(options.folder, difference);
        }
    } catch (const std::runtime_error& e) {
        throw study_refusal{e.what()};
    }
    dir->remove_stale_entries();
    return dir;
}

enum class record_end { ok, failed, left };

// Summarises one record into a temporary folder and publishes it whole.
record_end summarise_one(record_worker& worker, study_dir& dir, const study_options& options,
                         std::int32_t record, failed_record& failure) {
    std::string temporary;
    try {
        temporary = dir.make_temporary(record);
        record_outcome outcome;
        {
            descriptor folder(
                ::openat(dir.descriptor(), temporary.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (folder.get() < 0) {
                throw std::runtime_error("cannot open " + temporary + ": " + std::strerror(errno));
            }
            outcome = worker.summarise(record, folder.get(), options.tables);
        }
        if (outcome.ok && options.plots) {
            // The figure is part of the folder: drawn before it is published.
            const std::string in = dir.path() + "/" + temporary + "/";
            plot_outcome plot = run_plotter(
                options.plotter, {in + std::string(app::kSummaryName), "-o", in + "summary.png",
                                  "--title", "Record " + std::to_string(record)});
            if (plot.how == plot_outcome::end::signalled) {
                dir.discard(temporary);
                return record_end::left;
            }
            if (plot.how == plot_outcome::end::drawn) pass_on(plot.message);
            if (plot.how == plot_outcome::end::failed) {
                outcome.ok = false;
                outcome.message = plot.message;
            }
        }
        if (outcome.ok) {
            dir.publish(temporary, record);
            return record_end::ok;
        }
        failure = {outcome.models, outcome.message};
    } catch (const std::exception& e) {
        failure = {-1, std::string(kPrefix) + e.what()};
    }
    if (!temporary.empty()) dir.discard(temporary);
    return record_end::failed;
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
// folder keeps; every record the run files hold must have them.
std::optional<coordinate_table> coordinates_for(const study_options& options,
                                                std::optional<coordinate_table> given,
                                                const std::vector<std::int32_t>& held) {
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
    std::string without = records_without_coordinates(*given, held, name);
    if (!without.empty()) {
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

}  // namespace

int collect_study(const study_options& options) {
    const std::string& folder = options.folder;
    std::error_code error;
    if (!fs::is_directory(folder, error)) return say(folder + " is not a study folder", 2);
    descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) return say("cannot open " + folder + ": " + std::strerror(errno), 2);
    std::string why;
    const auto manifest = read_manifest(fd.get(), why);
    if (!manifest) {
        if (why.empty()) why = "it has no " + std::string(kManifestName);
        return say(folder + " is not a study folder: " + why, 2);
    }
    try {
        const std::optional<coordinate_table> coordinates =
            coordinates_for(options, given_coordinates(options), manifest->records);
        study_dir dir(folder);
        dir.remove_stale_entries();
        const study_settings settings = settings_for(options, dir, coordinates);
        const status_counts counts = write_study_files(dir, manifest->records, settings,
                                                       {manifest->list_file, options.command});
        say("records: " + std::to_string(counts.ok) + " ok, " + std::to_string(counts.failed) +
                " failed, " + std::to_string(counts.missing) + " missing; see " + folder +
                "/study_status.csv",
            0);
        return counts.complete() ? 0 : 1;
    } catch (const study_refusal& refusal) {
        return say(refusal.message, 2);
    } catch (const std::exception& e) {
        return say(e.what(), 2);
    }
}

int run_study(const study_options& options) {
    auto stopped = [&] { return options.stop_signal != nullptr && options.stop_signal->load(); };
    auto stopped_line = [&](const std::string& what) {
        return say(std::string("stopped by ") + signal_name(options.stop_signal->load()) + " " +
                       what + "; the same command goes on where it stopped",
                   128 + options.stop_signal->load());
    };
    study_inputs inputs;
    progress_counts counts;
    std::unique_ptr<study_dir> dir;
    folder_state state = folder_state::new_study;
    study_settings settings;
    try {
        std::optional<coordinate_table> given = given_coordinates(options);
        read_list(options, inputs);
        if (stopped()) return stopped_line("before writing anything");
        open_run_files(inputs);
        check_folder_writable(options.folder);
        identify_inputs(options, inputs);
        if (stopped()) return stopped_line("before writing anything");
        state = compare_with_folder(options, inputs.manifest);
        counts.bytes_total = inputs.bytes;
        {
            progress_line line(counts, options.progress);
            const bool indexed = index_run_files(options, inputs, counts, line);
            line.finish();
            if (!indexed) return stopped_line("before writing anything");
        }
        const std::optional<coordinate_table> coordinates =
            coordinates_for(options, std::move(given), inputs.manifest.records);
        dir = open_study(options, inputs.manifest, state);
        settings = settings_for(options, *dir, coordinates);
    } catch (const study_refusal& refusal) {
        return say(refusal.message, 2);
    }

    // The records: as asked, among those the run files hold.
    const std::set<std::int32_t> held(inputs.manifest.records.begin(),
                                      inputs.manifest.records.end());
    const std::vector<std::int32_t> selected = options.records.records(held);
    std::vector<std::int32_t> pending;
    for (std::int32_t record : selected)
        if (options.force ||
            !dir->complete(record, options.tables, inputs.table_name, options.plots))
            pending.push_back(record);
    counts.records_total = static_cast<std::int64_t>(selected.size());
    counts.records_done = static_cast<std::int64_t>(selected.size() - pending.size());

    study_files files;
    files.list = *inputs.list;
    files.table_name = inputs.table_name;
    const auto nfiles = static_cast<std::size_t>(inputs.list->nfiles);
    files.failure.resize(nfiles);
    for (std::size_t k = 0; k < nfiles; ++k) {
        files.index.push_back(&inputs.indexes[inputs.slot[k]]);
        files.descriptors.push_back(inputs.open[inputs.slot[k]].get());
    }

    std::mutex unkept_lock;
    std::map<std::int32_t, failed_record> unkept;  // failures the folder could not keep
    if (!stopped()) {
        progress_line line(counts, options.progress);
        {
            progress_updates updates(line, false);
            std::vector<std::unique_ptr<record_worker>> workers(options.jobs);
            in_parallel(options.jobs, pending.size(), [&](unsigned t, std::size_t i) {
                if (stopped()) return;
                if (!workers[t]) workers[t] = std::make_unique<record_worker>(files);
                const std::int32_t record = pending[i];
                failed_record failure;
                switch (summarise_one(*workers[t], *dir, options, record, failure)) {
                    case record_end::ok:
                        break;
                    case record_end::left:
                        return;
                    case record_end::failed:
                        if (!dir->keep_failure(record, failure)) {
                            std::lock_guard<std::mutex> hold(unkept_lock);
                            unkept[record] = failure;
                        }
                        break;
                }
                ++counts.records_done;
            });
        }
        line.finish();
    }

    try {
        write_study_files(*dir, inputs.manifest.records, settings,
                          {options.list_file, options.command}, unkept);
    } catch (const std::exception& e) {
        return say(e.what(), 2);
    }

    record_counts outcome;
    outcome.absent = options.records.absent(held);
    {
        const std::set<std::int32_t> completed = dir->completed_records();
        std::map<std::int32_t, failed_record> failures = dir->failures();
        failures.insert(unkept.begin(), unkept.end());
        for (std::int32_t record : selected) {
            if (completed.count(record) != 0) {
                ++outcome.complete;
            } else if (failures.count(record) != 0) {
                ++outcome.failed;
            } else {
                ++outcome.left;
            }
        }
    }
    if (stopped()) return stopped_line("with " + counts_text(outcome));

    int status = outcome.failed == 0 && outcome.left == 0 ? 0 : 1;
    if (options.plots && !dir->completed_records().empty()) {
        // The study's figures: by first year of the models, and skill through time.
        // With coordinates also the map of each record's latest model's VCE median.
        std::vector<std::pair<std::string, std::vector<std::string>>> figures = {
            {"the study figure", {"--study", dir->path(), "-o", dir->path() + "/study.png"}},
            {"the figure of skill through time",
             {"--study", dir->path(), "--through-time", "-o",
              dir->path() + "/study_through_time.png"}}};
        if (settings.coordinates) {
            figures.push_back({"the map of VCE",
                               {"--study", dir->path(), "--map", "VCE", "-o",
                                dir->path() + "/study_map_vce.png"}});
        }
        for (const auto& [what, arguments] : figures) {
            plot_outcome plot = run_plotter(options.plotter, arguments);
            if (plot.how == plot_outcome::end::drawn) {
                pass_on(plot.message);
                continue;
            }
            say(what + ": " +
                    (plot.message.empty() ? std::string("calver_plot was stopped") : plot.message),
                0);
            status = 1;
        }
    }
    say(counts_text(outcome) + "; see " + dir->path() + "/study_status.csv", 0);
    return status;
}

}  // namespace calver::study
