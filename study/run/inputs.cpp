#include "study/run/inputs.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>

#include "app/hints.hpp"
#include "app/phases.hpp"
#include "study/failure.hpp"
#include "study/run/messages.hpp"
#include "study/run/stop.hpp"
#include "textio/run_end.hpp"
#include "textio/statements.hpp"
#include "textio/units.hpp"

namespace calver::study {
namespace {

namespace fs = std::filesystem;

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
        throw refused("cannot open the list file " + options.list_file + ": " + error.message);
    }
    try {
        request.nfiles = 0;
        while (app::read_list_entry(run, request)) {
        }
        textio::close_unit(run, app::kListUnit);
    } catch (const textio::run_failure& failure) {
        throw refused("the list file " + options.list_file + ": " + failure.message());
    }
    if (request.nfiles == 0)
        throw refused(hint_text(app::hint_empty_list(app::list_file_name(request))));
    if (!table_name_for(options.list_file, inputs.table_name) && options.tables) {
        throw refused("the list file's name " + options.list_file +
                      " leaves no room for a distinct extraction-table name");
    }
}

// The run file at `path` open for reading, or the error number.
int open_run_file(const std::string& path, descriptor& fd) {
    if (path.empty()) return ENOENT;
    int opened = -1;
    do {
        opened = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (opened < 0 && errno == EINTR);
    fd = descriptor(opened);
    struct stat st {};
    if (fd.get() < 0) return errno;
    if (::fstat(fd.get(), &st) != 0) return errno;
    return S_ISDIR(st.st_mode) ? EISDIR : 0;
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
        descriptor fd;
        if (const int error = open_run_file(path, fd); error != 0) {
            std::string message = hint_text(app::open_failure_hint(here, request, k, error));
            if (!path.empty()) message += " (" + std::string(std::strerror(error)) + ")";
            throw refused(message);
        }
        slot_of[path] = inputs.distinct.size();
        inputs.slot.push_back(inputs.distinct.size());
        inputs.distinct.push_back(path);
        inputs.open.push_back(std::move(fd));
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
        throw refused("the study folder " + folder + " cannot be made: " + existing.string() +
                      " is not a folder");
    }
    if (::access(existing.c_str(), W_OK | X_OK) != 0) {
        throw refused("the study folder " + folder + " cannot be written: " + std::strerror(errno));
    }
}

// What each run file is (name, size, time, partial checksums), and the
// record of the inputs the study folder keeps.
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
            throw refused(inputs.distinct[i] + " could not be read: " + std::strerror(error));
        }
    }
    for (std::size_t slot : inputs.slot)
        manifest.run_files.push_back(identities[slot]);
    for (const run_file_identity& identity : identities)
        inputs.bytes += identity.size;
}

}  // namespace

std::optional<coordinate_table> given_coordinates(const study_options& options) {
    if (options.coordinates_file.empty()) return std::nullopt;
    return read_coordinates(options.coordinates_file);
}

study_inputs read_inputs(const study_options& options) {
    study_inputs inputs;
    inputs.given_coordinates = given_coordinates(options);
    read_list(options, inputs);
    stop_if_asked(options);
    open_run_files(inputs);
    check_folder_writable(options.folder);
    identify_inputs(options, inputs);
    stop_if_asked(options);
    return inputs;
}

std::vector<int> descriptors_by_line(const study_inputs& inputs) {
    std::vector<int> fds;
    for (std::size_t slot : inputs.slot)
        fds.push_back(inputs.open[slot].get());
    return fds;
}

}  // namespace calver::study
