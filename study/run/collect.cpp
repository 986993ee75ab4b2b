// --collect: the study files rewritten from what a study folder holds, once
// the run files it records are found to be those it was made from.

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/exit_status.hpp"
#include "study/folder/descriptor.hpp"
#include "study/folder/input_check.hpp"
#include "study/folder/manifest.hpp"
#include "study/run/folder_check.hpp"
#include "study/run/inputs.hpp"
#include "study/run/messages.hpp"
#include "study/run/results.hpp"
#include "study/run/stop.hpp"
#include "study/run/study_run.hpp"

namespace calver::study {
namespace {

namespace fs = std::filesystem;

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

// A run file the folder records, found where the study found it, else from
// here (a study moved with its files); not open when neither holds it.
descriptor open_recorded_file(const study_manifest& made_from, const std::string& name) {
    const bool relative = !name.empty() && name.front() != '/';
    descriptor fd;
    if (relative && !made_from.run_folder.empty())
        fd = descriptor(::open((made_from.run_folder + "/" + name).c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.is_open()) fd = descriptor(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
    return fd;
}

// Throws inputs_changed when the run files the folder records are no longer
// those it was made from. Files whose time alone changed are hashed whole,
// and their new times kept.
void check_recorded_inputs(study_dir& dir, const study_manifest& made_from) {
    study_manifest now = made_from;
    std::map<std::string, descriptor> open;
    std::vector<int> fds;
    const std::string not_rewritten = "; the study files were not rewritten";
    for (std::size_t k = 0; k < made_from.run_files.size(); ++k) {
        const std::string& name = made_from.run_files[k].name;
        auto found = open.find(name);
        if (found == open.end()) {
            descriptor fd = open_recorded_file(made_from, name);
            if (!fd.is_open()) {
                // A folder moved away from its run files: nothing to compare
                // with, and nothing that says they changed.
                print_message("the run files cannot be checked (" + name + ": " +
                              std::strerror(errno) +
                              "): the study files describe the folder as it stands");
                return;
            }
            found = open.emplace(name, std::move(fd)).first;
        }
        fds.push_back(found->second.get());
        if (int error = identify_run_file(fds.back(), name, now.run_files[k]); error != 0)
            throw inputs_changed(name + " could not be read: " + std::strerror(error) +
                                 not_rewritten);
    }
    const input_check check = check_inputs(made_from, now, fds, false);
    if (!check.difference.empty()) throw inputs_changed(check.difference + not_rewritten);
    if (check.record_again) {
        now.records = made_from.records;
        write_manifest(dir.descriptor(), dir.names(), now, true);
        retime_kept_index(dir, made_from, now);
    }
}

// The record of the inputs of the study in `folder`; refused when there is
// none that reads.
study_manifest study_record(const std::string& folder, int fd) {
    std::string why;
    auto manifest = read_manifest(fd, why);
    if (!manifest) {
        if (why.empty()) why = "it has no " + std::string(kManifestName);
        throw refused(folder + " is not a study folder: " + why);
    }
    return *manifest;
}

// The folder opened, found to be a study, and locked shared.
std::unique_ptr<study_dir> open_study(const study_options& options) {
    const std::string& folder = options.folder;
    std::error_code error;
    if (!fs::exists(folder, error)) {
        throw refused("the study folder " + folder + " does not exist" +
                      (error ? ": " + error.message() : std::string()));
    }
    if (!fs::is_directory(folder, error)) throw refused(folder + " is not a folder");
    descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.is_open()) throw refused("cannot open " + folder + ": " + std::strerror(errno));
    study_record(folder, fd.get());
    auto dir = std::make_unique<study_dir>(folder);
    if (!dir->lock(
            folder_lock::mode::shared, [](const std::string& text) { print_message(text); },
            [&] { return stop_signal(options) != 0; })) {
        const int number = stop_signal(options);
        throw stopped_by(
            number, std::string("stopped by ") + signal_name(number) + " before writing anything");
    }
    return dir;
}

}  // namespace

study_report collect_study(const study_options& options) {
    const std::unique_ptr<study_dir> dir = open_study(options);
    // Read again under the lock: a run that redid the study may have
    // replaced it meanwhile.
    const study_manifest manifest = study_record(options.folder, dir->descriptor());
    check_recorded_inputs(*dir, manifest);
    // The record of the inputs names the records once a run has read the
    // run files to their end; before that only what the folder holds is
    // known, and the study cannot be called complete.
    std::vector<std::int32_t> held = manifest.records;
    const bool all_known = !held.empty();
    const std::set<std::int32_t> completed = dir->completed_records();
    if (!all_known) {
        std::set<std::int32_t> found = completed;
        for (const auto& [record, failure] : dir->failures())
            found.insert(record);
        held.assign(found.begin(), found.end());
    }
    const coordinates_check check =
        check_coordinates(options, given_coordinates(options), completed);
    if (!check.missing.empty()) throw refused(check.missing);
    const study_settings settings = settings_for(options, *dir, check.coordinates);
    const study_files_written written =
        write_study_files(*dir, held, settings, {manifest.list_file, options.command});
    const status_counts& counts = written.counts;
    if (!written.netcdf_failure.empty()) print_message(written.netcdf_failure);
    std::string line = "records: " + std::to_string(counts.ok) + " ok, " +
                       std::to_string(counts.failed) + " failed, " +
                       std::to_string(counts.missing) + " missing" +
                       (all_known ? "" : ", and those of the run files not read to their end yet") +
                       "; see " + options.folder + "/" + kStatusCsv;
    if (!written.netcdf_failure.empty()) return {app::kExitBadInput, line};
    return {counts.complete() && all_known ? app::kExitSuccess : app::kExitIncomplete, line};
}

}  // namespace calver::study
