#include "study/study_run.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "app/phases.hpp"
#include "app/statistics.hpp"
#include "study/plotter.hpp"
#include "study/progress.hpp"
#include "study/record_index.hpp"
#include "study/record_summary.hpp"
#include "study/study_dir.hpp"
#include "textio/run_end.hpp"
#include "textio/statements.hpp"
#include "textio/units.hpp"

namespace calver::study {
namespace {

int say(const std::string& text, int status) {
    std::cerr << "calver_study: " << text << "\n";
    return status;
}

// Reads the list as the interactive program does; false with the reason.
bool read_list(const std::string& list_file, app::run_request& request, std::string& reason) {
    textio::run_context run;
    request.list_name.assign(list_file);
    textio::open_error error;
    if (!textio::open_unit(run, app::kListUnit, list_file, textio::open_status::old, true,
                           &error)) {
        reason = "cannot open the list file " + list_file + ": " + error.message;
        return false;
    }
    try {
        request.nfiles = 0;
        while (app::read_list_entry(run, request)) {
        }
        textio::close_unit(run, app::kListUnit);
    } catch (const textio::run_failure& failure) {
        reason = "the list file " + list_file + ": " + failure.message();
        return false;
    }
    return true;
}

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

textio::run_failure system_failure(int error, std::string_view operation, std::string_view detail) {
    std::string message = std::strerror(error);
    if (!detail.empty()) message.append(": ").append(detail);
    return textio::run_failure(textio::kSystemErrorHeader, message, operation, app::kWorkUnit,
                               error);
}

// Runs `work(t, i)` for i = 0 .. count-1 on `jobs` threads, t naming the thread.
template <class Work>
void in_parallel(unsigned jobs, std::size_t count, Work work, std::atomic<bool>& running) {
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    running = true;
    for (unsigned t = 0; t < jobs && t < count; ++t) {
        threads.emplace_back([&, t] {
            for (std::size_t i = next++; i < count; i = next++)
                work(t, i);
        });
    }
    for (auto& thread : threads)
        thread.join();
    running = false;
}

// Keeps the progress line fresh while `running` holds.
std::thread progress_updater(progress_line& line, std::atomic<bool>& running, bool indexing) {
    return std::thread([&line, &running, indexing] {
        while (running) {
            line.update(indexing);
            for (int i = 0; i < 5 && running; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        line.update(indexing);
    });
}

}  // namespace

int collect_study(const std::string& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return say(folder + " is not a study folder", 2);
    }
    try {
        study_dir dir(folder);
        dir.remove_stale_entries();
        return dir.write_csv_files() ? 0 : 1;
    } catch (const std::exception& e) {
        return say(e.what(), 2);
    }
}

int run_study(const study_options& options) {
    auto stopped = [&] {
        return options.stop_signal != nullptr && options.stop_signal->load() != 0;
    };
    auto request = std::make_unique<app::run_request>();
    std::string reason;
    if (!read_list(options.list_file, *request, reason)) return say(reason, 2);
    std::string table_name;
    if (!table_name_for(options.list_file, table_name) && options.tables) {
        return say("the list file's name " + options.list_file +
                       " leaves no room for a distinct extraction-table name",
                   2);
    }
    std::unique_ptr<study_dir> dir;
    try {
        dir = std::make_unique<study_dir>(options.folder);
    } catch (const std::exception& e) {
        return say(e.what(), 2);
    }
    dir->remove_stale_entries();

    // Each distinct run file is indexed once, however often the list names it.
    const int nfiles = request->nfiles;
    std::vector<std::string> paths(static_cast<std::size_t>(nfiles));
    std::map<std::string, std::size_t> slot_of;
    std::vector<std::string> unique;
    for (int k = 0; k < nfiles; ++k) {
        paths[static_cast<std::size_t>(k)] = app::run_file_name(*request, k);
        const std::string& path = paths[static_cast<std::size_t>(k)];
        if (path.empty() || slot_of.count(path) != 0) continue;
        slot_of[path] = unique.size();
        unique.push_back(path);
    }
    progress_counts counts;
    for (const auto& path : unique) {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) counts.bytes_total += st.st_size;
    }
    progress_line line(counts, options.progress);
    std::vector<file_index> indexes(unique.size());
    std::vector<int> read_errors(unique.size(), 0);
    std::atomic<bool> running{true};
    {
        std::thread updater = progress_updater(line, running, true);
        in_parallel(
            options.jobs, unique.size(),
            [&](unsigned, std::size_t i) {
                indexes[i] = index_run_file(
                    unique[i],
                    [&](std::int64_t bytes) {
                        counts.bytes_done += bytes;
                        return !stopped();
                    },
                    read_errors[i]);
            },
            running);
        updater.join();
    }

    study_files files;
    files.list = *request;
    files.table_name = table_name;
    files.index.assign(static_cast<std::size_t>(nfiles), nullptr);
    files.descriptors.assign(static_cast<std::size_t>(nfiles), -1);
    files.failure.resize(static_cast<std::size_t>(nfiles));
    std::vector<int> open_descriptors(unique.size(), -1);
    textio::run_context here;  // for the folder that names are looked up in
    for (int k = 0; k < nfiles; ++k) {
        const std::size_t entry = static_cast<std::size_t>(k);
        const std::string& path = paths[entry];
        std::optional<textio::run_failure>& failure = files.failure[entry];
        auto found = slot_of.find(path);
        if (path.empty()) {
            failure.emplace(textio::kRunTimeErrorHeader, "Bad file specification", "OPEN",
                            app::kWorkUnit);
        } else {
            const std::size_t slot = found->second;
            const file_index& index = indexes[slot];
            if (!index.opened) {
                failure = system_failure(index.open_error, "OPEN", path);
            } else if (read_errors[slot] != 0) {
                failure = system_failure(read_errors[slot], "READ", {});
            } else {
                if (open_descriptors[slot] < 0) {
                    open_descriptors[slot] = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
                }
                if (open_descriptors[slot] < 0) {
                    failure = system_failure(errno, "OPEN", path);
                } else {
                    files.index[entry] = &index;
                    files.descriptors[entry] = open_descriptors[slot];
                }
            }
        }
        if (failure && failure->operation() == "OPEN") {
            failure->hint = app::open_failure_hint(here, *request, k, failure->error_number());
        }
    }

    // The records: as asked, or every number the run files hold.
    std::set<std::int32_t> selected;
    if (options.records) {
        selected = *options.records;
    } else {
        for (const auto& index : indexes)
            for (const auto& [record, span] : index.blocks)
                selected.insert(record);
    }
    std::vector<std::int32_t> pending;
    for (std::int32_t record : selected)
        if (options.force || !dir->complete(record, options.tables, table_name, options.plots))
            pending.push_back(record);
    counts.records_total = static_cast<std::int64_t>(selected.size());
    counts.records_done = static_cast<std::int64_t>(selected.size() - pending.size());

    std::atomic<int> failed{0};
    bool interrupted = stopped();
    if (!interrupted) {
        std::thread updater = progress_updater(line, running, false);
        std::vector<std::unique_ptr<record_worker>> workers(options.jobs);
        in_parallel(
            options.jobs, pending.size(),
            [&](unsigned t, std::size_t i) {
                if (stopped()) return;
                if (!workers[t]) workers[t] = std::make_unique<record_worker>(files);
                record_worker* worker = workers[t].get();
                const std::int32_t record = pending[i];
                record_outcome outcome;
                std::string temporary;
                try {
                    temporary = dir->make_temporary(record);
                    int folder = ::openat(dir->descriptor(), temporary.c_str(),
                                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                    if (folder < 0) throw std::runtime_error(std::strerror(errno));
                    outcome = worker->summarise(record, folder, options.tables);
                    ::close(folder);
                    if (outcome.ok && options.plots) {
                        // The figure is part of the folder: drawn before it is published.
                        const std::string in = dir->path() + "/" + temporary + "/";
                        std::string said =
                            run_plotter(options.plotter, {in + std::string(app::kSummaryName), "-o",
                                                          in + "summary.png", "--title",
                                                          "Record " + std::to_string(record)});
                        if (!said.empty()) {
                            outcome.ok = false;
                            outcome.message = said;
                        }
                    }
                    if (outcome.ok) dir->publish(temporary, record);
                } catch (const std::exception& e) {
                    outcome.ok = false;
                    outcome.message =
                        std::string("? System Error: | ? ") + e.what() + " | ? OPEN(UNIT=9,...";
                }
                if (!outcome.ok) {
                    if (!temporary.empty()) dir->discard(temporary);
                    dir->keep_failure(record, {outcome.models, outcome.message});
                    ++failed;
                }
                ++counts.records_done;
            },
            running);
        updater.join();
        interrupted = stopped();
    }
    line.finish();
    for (int fd : open_descriptors)
        if (fd >= 0) ::close(fd);

    try {
        dir->write_csv_files();
    } catch (const std::exception& e) {
        return say(e.what(), 2);
    }
    if (interrupted) return 128 + options.stop_signal->load();
    if (options.plots && !dir->completed_records().empty()) {
        std::string said = run_plotter(options.plotter,
                                       {"--study", dir->path(), "-o", dir->path() + "/study.png"});
        if (!said.empty()) return say("the study figure: " + said, 1);
    }
    return failed == 0 ? 0 : 1;
}

}  // namespace calver::study
