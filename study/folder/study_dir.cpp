#include "study/folder/study_dir.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include "app/run_state.hpp"
#include "app/statistics.hpp"
#include "study/folder/durable_write.hpp"
#include "study/folder/folder_layout.hpp"

namespace calver::study {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void system_error(const std::string& what, int error) {
    throw_system_failure(what, error);
}

// The record number of a name made as "%d" prints it, or nothing.
std::optional<std::int32_t> record_number(std::string_view text) {
    if (text.empty() || text.size() > 11) return std::nullopt;
    try {
        std::size_t used = 0;
        long long value = std::stoll(std::string(text), &used);
        if (used != text.size() || value < INT32_MIN || value > INT32_MAX) return std::nullopt;
        if (std::to_string(value) != text) return std::nullopt;
        return static_cast<std::int32_t>(value);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string record_folder(std::int32_t record) {
    return std::string(kRecordPrefix) + std::to_string(record);
}

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool process_gone(long pid) {
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// A summary file is whole when it holds its header and at least one model's
// line, every line of the summary's width: a file cut short by a crash (or
// left empty by a file system that lost it) is not.
bool whole_summary(const struct stat& st) {
    const auto line = static_cast<off_t>(app::kSummaryLineWidth + 1);
    return S_ISREG(st.st_mode) && st.st_size >= 2 * line && st.st_size % line == 0 &&
           st.st_size / line <= 1 + app::kMaxModels;
}

}  // namespace

study_dir::study_dir(std::string path) : path_(std::move(path)) {
    std::error_code error;
    fs::create_directories(path_, error);
    if (error) throw_system_failure("cannot create " + path_, error.value());
    folder_ = study::descriptor(::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder_.is_open()) system_error("cannot open " + path_, errno);
}

bool study_dir::lock(folder_lock::mode how, const std::function<void(const std::string&)>& waiting,
                     const std::function<bool()>& stopped) {
    bool cleaned = false;
    if (!lock_.take(descriptor(), path_, how, waiting, stopped, [&] {
            remove_stale_entries(true);
            cleaned = true;
        }))
        return false;
    if (!cleaned) remove_stale_entries(false);
    return true;
}

void study_dir::remove_stale_entries(bool exclusive) {
    // Only this host's dead runs can be told apart, unless no other run shares
    // the folder: then whatever a run left is stale.
    // An entry of this host under this run's own pid is an earlier
    // process's: this run has made none yet.
    auto stale = [&](const pending_owner& owner) {
        return exclusive ||
               (owner.host == names_.host() &&
                (owner.pid == static_cast<long>(::getpid()) || process_gone(owner.pid)));
    };
    for (const fs::path& folder : {fs::path(path_), fs::path(path_) / kFailedFolder}) {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder, error)) {
            const std::string name = entry.path().filename().string();
            pending_owner owner;
            if (!read_pending_owner(name, kTemporaryPrefix, owner) || !stale(owner)) continue;
            std::error_code ignored;
            fs::remove_all(entry.path(), ignored);
        }
    }
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(path_, error)) {
        const std::string name = entry.path().filename().string();
        pending_owner owner;
        if (read_pending_owner(name, kAsidePrefix, owner) && stale(owner))
            settle_aside(descriptor(), name, owner.what);
    }
}

bool study_dir::complete(std::int32_t record, bool tables, const std::string& table_name,
                         bool plots) const {
    const std::string folder = record_folder(record) + "/";
    auto present = [&](std::string_view name) {
        struct stat st {};
        return ::fstatat(descriptor(), (folder + std::string(name)).c_str(), &st, 0) == 0 &&
               S_ISREG(st.st_mode);
    };
    struct stat summary {};
    if (::fstatat(descriptor(), (folder + std::string(app::kSummaryName)).c_str(), &summary, 0) !=
            0 ||
        !whole_summary(summary))
        return false;
    if (plots && !present(kRecordFigure)) return false;
    if (!tables) return true;
    if (!present(table_name)) return false;
    for (std::string_view name : app::kTableNames)
        if (!present(name)) return false;
    return true;
}

std::string study_dir::make_temporary(std::int32_t record) {
    std::string name = names_.temporary(record_folder(record));
    std::error_code ignored;
    fs::remove_all(fs::path(path_) / name, ignored);  // left by a run of the same pid
    if (::mkdirat(descriptor(), name.c_str(), 0777) != 0)
        system_error("cannot create " + name, errno);
    return name;
}

void study_dir::publish(const std::string& temporary, std::int32_t record) {
    const std::string target = record_folder(record);
    // On disk before it counts: a crash never leaves a record folder that
    // looks complete and is not.
    flush_entry(descriptor(), temporary);
    atomic_replace(descriptor(), temporary, target, names_.aside(target));
    forget_failure(record);
}

void study_dir::forget_failure(std::int32_t record) {
    if (::unlinkat(descriptor(),
                   (std::string(kFailedFolder) + "/" + std::to_string(record)).c_str(), 0) == 0) {
        // The folder goes with its last entry: a study without failures has none.
        ::unlinkat(descriptor(), kFailedFolder, AT_REMOVEDIR);
    }
}

void study_dir::discard(const std::string& temporary) {
    std::error_code ignored;
    fs::remove_all(fs::path(path_) / temporary, ignored);
}

void study_dir::keep_failure(std::int32_t record, const failed_record& failure) {
    const std::string what = "cannot keep the failure of record " + std::to_string(record);
    const std::string contents = std::to_string(failure.models) + "\n" + failure.message + "\n";
    const std::string name = std::to_string(record);
    try {
        // The folder of failures goes with its last entry (forget_failure),
        // maybe between its making here and the file's: then it is made again.
        for (int tries = 0;; ++tries) {
            if (::mkdirat(descriptor(), kFailedFolder, 0777) != 0 && errno != EEXIST)
                throw_system_failure(what, errno);
            const study::descriptor failed_folder(
                ::openat(descriptor(), kFailedFolder, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (!failed_folder.is_open()) {
                if (errno == ENOENT && tries < 2) continue;
                throw_system_failure(what, errno);
            }
            std::optional<durable_file> file;
            try {
                file.emplace(failed_folder.get(), names_.temporary(name), name, what);
            } catch (const study_failure& e) {
                if (e.error_number() == ENOENT && tries < 2) continue;
                throw;
            }
            file->put(contents);
            file->replace(names_.aside(name));
            break;
        }
    } catch (const study_failure& e) {
        throw system_failure(what, e.error_number());
    }
    // The failure is kept: only now does an earlier result of the record go,
    // so that a crash between the two leaves one of them. It leaves the
    // record's name in one step, whatever its removal then meets.
    const std::string earlier = names_.temporary(record_folder(record) + ".earlier");
    const int not_moved = move_entry(descriptor(), record_folder(record), earlier);
    if (not_moved != 0 && not_moved != ENOENT)
        system_error("cannot remove the earlier " + record_folder(record), not_moved);
    discard(earlier);
}

bool is_study_result(std::string_view name) {
    return name.substr(0, kRecordPrefix.size()) == kRecordPrefix || name == kFailedFolder ||
           name == kSummaryCsv || name == kStatusCsv || name == kSkillByYearCsv ||
           name == kNetcdfName;
}

bool holds_study_results(const std::string& folder) {
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored))
        if (is_study_result(entry.path().filename().string())) return true;
    return false;
}

void study_dir::clear_results() {
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(path_, ignored)) {
        const std::string name = entry.path().filename().string();
        // Record folders left aside are results of the earlier inputs too.
        if (is_study_result(name) || name.rfind(kAsidePrefix, 0) == 0) {
            std::error_code error;
            fs::remove_all(entry.path(), error);
            if (error) throw_system_failure("cannot remove " + name, error.value());
        }
    }
}

std::set<std::int32_t> study_dir::completed_records() const {
    std::set<std::int32_t> records;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(path_, error)) {
        std::string name = entry.path().filename().string();
        if (name.rfind(kRecordPrefix, 0) != 0) continue;
        auto record = record_number(std::string_view(name).substr(kRecordPrefix.size()));
        if (!record) continue;
        struct stat summary {};
        const std::string summary_name = name + "/" + std::string(app::kSummaryName);
        if (::fstatat(descriptor(), summary_name.c_str(), &summary, 0) != 0 ||
            !whole_summary(summary))
            continue;
        records.insert(*record);
    }
    return records;
}

std::map<std::int32_t, failed_record> study_dir::failures() const {
    std::map<std::int32_t, failed_record> failed;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(fs::path(path_) / kFailedFolder, error)) {
        auto record = record_number(entry.path().filename().string());
        if (!record) continue;
        std::istringstream text(read_text(entry.path()));
        std::string models, message;
        std::getline(text, models);
        std::getline(text, message);
        failed_record f;
        f.models = models.empty() ? -1 : std::atoi(models.c_str());
        f.message = message;
        failed[*record] = f;
    }
    return failed;
}

study_dir::replacement::replacement(study_dir& dir, const std::string& name)
    : dir_(dir), name_(name), file_(dir.descriptor(), dir.names().temporary(name), name) {}

void study_dir::replacement::put(const std::string& text) {
    file_.put(text);
}

void study_dir::replacement::commit() {
    file_.replace(dir_.names().aside(name_));
}

std::string study_dir::read_summary(std::int32_t record) const {
    return read_text(fs::path(path_) / record_folder(record) / std::string(app::kSummaryName));
}

}  // namespace calver::study
