#include "study/study_dir.hpp"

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
#include "study/durable_files.hpp"
#include "study/folder_layout.hpp"
#include "study/study_files.hpp"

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

// The run that made an entry named <prefix><host>.<pid>.<what>, when `name`
// is one: its host and pid, and what the entry is.
struct entry_owner {
    std::string host;
    long pid = 0;
    std::string what;
};

std::optional<entry_owner> owner_of(std::string_view name, std::string_view prefix) {
    if (name.substr(0, prefix.size()) != prefix) return std::nullopt;
    const std::string rest(name.substr(prefix.size()));
    // Host names hold no '.' here: study_dir replaces them.
    const std::size_t dot = rest.find('.');
    if (dot == std::string::npos) return std::nullopt;
    char* end = nullptr;
    const long pid = std::strtol(rest.c_str() + dot + 1, &end, 10);
    if (end == rest.c_str() + dot + 1 || *end != '.') return std::nullopt;
    return entry_owner{rest.substr(0, dot), pid, std::string(end + 1)};
}

}  // namespace

study_dir::study_dir(std::string path) : path_(std::move(path)) {
    std::error_code error;
    fs::create_directories(path_, error);
    if (error) throw_system_failure("cannot create " + path_, error.value());
    folder_ = study::descriptor(::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder_.is_open()) system_error("cannot open " + path_, errno);
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    host_ = host;
    for (char& c : host_)
        if (c == '.' || c == '/') c = '_';
}

std::string study_dir::temporary_name(const std::string& what) const {
    return std::string(kTemporaryPrefix) + host_ + "." + std::to_string(::getpid()) + "." + what;
}

std::string study_dir::aside_name(const std::string& what) const {
    return std::string(kAsidePrefix) + host_ + "." + std::to_string(::getpid()) + "." + what;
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

void study_dir::remove_stale_entries(bool alone) {
    // Only this host's dead runs can be told apart, unless no other run shares
    // the folder: then whatever a run left is stale.
    // An entry of this host under this run's own pid is an earlier
    // process's: this run has made none yet.
    auto stale = [&](const entry_owner& owner) {
        return alone || (owner.host == host_ &&
                         (owner.pid == static_cast<long>(::getpid()) || process_gone(owner.pid)));
    };
    for (const fs::path& folder : {fs::path(path_), fs::path(path_) / kFailedFolder}) {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder, error)) {
            const std::string name = entry.path().filename().string();
            const auto owner = owner_of(name, kTemporaryPrefix);
            if (!owner || !stale(*owner)) continue;
            std::error_code ignored;
            fs::remove_all(entry.path(), ignored);
        }
    }
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(path_, error)) {
        const std::string name = entry.path().filename().string();
        const auto owner = owner_of(name, kAsidePrefix);
        if (owner && stale(*owner)) restore_or_drop_aside(descriptor(), name, owner->what);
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
    std::string name = temporary_name(record_folder(record));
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
    sync_entry(descriptor(), temporary);
    put_in_place(descriptor(), temporary, target, aside_name(target));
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
    std::string contents = std::to_string(failure.models) + "\n" + failure.message + "\n";
    const std::string folder = std::string(kFailedFolder) + "/";
    const std::string temporary = folder + temporary_name(std::to_string(record));
    study::descriptor file;
    // The folder of failures goes with its last entry (forget_failure), maybe
    // between its making here and the file's: then it is made again.
    for (int tries = 0; tries < 3 && !file.is_open(); ++tries) {
        if (::mkdirat(descriptor(), kFailedFolder, 0777) != 0 && errno != EEXIST) {
            const int error = errno;
            system_error(what, error);
        }
        file = study::descriptor(::openat(descriptor(), temporary.c_str(),
                                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
        if (!file.is_open() && errno != ENOENT) break;
    }
    if (!file.is_open()) {
        const int error = errno;
        system_error(what, error);
    }
    int error = 0;
    if (!write_whole(file.get(), contents) || ::fsync(file.get()) != 0) error = errno;
    if (!file.close() && error == 0) error = errno;
    if (error == 0 && ::renameat(descriptor(), temporary.c_str(), descriptor(),
                                 (folder + std::to_string(record)).c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlinkat(descriptor(), temporary.c_str(), 0);
        system_error(what, error);
    }
    const study::descriptor failed_folder(
        ::openat(descriptor(), kFailedFolder, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (failed_folder.is_open()) sync_folder(failed_folder.get(), kFailedFolder);
    // The failure is kept: only now does an earlier result of the record go,
    // so that a crash between the two leaves one of them. It leaves the
    // record's name in one step, whatever its removal then meets.
    const std::string earlier = temporary_name(record_folder(record) + ".earlier");
    if (::renameat(descriptor(), record_folder(record).c_str(), descriptor(), earlier.c_str()) !=
            0 &&
        errno != ENOENT) {
        const int not_moved = errno;
        system_error("cannot remove the earlier " + record_folder(record), not_moved);
    }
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
    : dir_(dir), name_(name), temporary_(dir.temporary_name(name)) {
    file_ = study::descriptor(::openat(dir_.descriptor(), temporary_.c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!file_.is_open()) system_error("cannot write " + name_, errno);
}

study_dir::replacement::~replacement() {
    file_.close();
    if (!done_) ::unlinkat(dir_.descriptor(), temporary_.c_str(), 0);
}

void study_dir::replacement::put(const std::string& text) {
    if (!write_whole(file_.get(), text)) system_error("cannot write " + name_, errno);
}

void study_dir::replacement::commit() {
    sync_file(file_.get(), name_);
    if (!file_.close()) system_error("cannot write " + name_, errno);
    put_in_place(dir_.descriptor(), temporary_, name_, dir_.aside_name(name_));
    done_ = true;
}

std::string study_dir::read_summary(std::int32_t record) const {
    return read_text(fs::path(path_) / record_folder(record) / std::string(app::kSummaryName));
}

namespace {

// The text of a file the study keeps, or nothing when there is none.
std::optional<std::string> kept_text(const fs::path& path) {
    std::error_code error;
    if (!fs::exists(path, error)) return std::nullopt;
    return read_text(path);
}

// The text of a file the study keeps one value in, without the line ends
// after it.
std::optional<std::string> kept_line(const fs::path& path) {
    std::optional<std::string> text = kept_text(path);
    if (!text) return std::nullopt;
    while (!text->empty() && (text->back() == '\n' || text->back() == '\r'))
        text->pop_back();
    return text;
}

}  // namespace

std::optional<year_range> study_dir::kept_years() const {
    const fs::path path = fs::path(path_) / kYearsName;
    const std::optional<std::string> text = kept_line(path);
    if (!text) return std::nullopt;
    try {
        return parse_year_range(*text);
    } catch (const study_failure& e) {
        throw refused(path.string() + ": " + e.what());
    }
}

std::optional<std::vector<region>> study_dir::kept_regions() const {
    const fs::path path = fs::path(path_) / kRegionsName;
    const std::optional<std::string> text = kept_text(path);
    if (!text) return std::nullopt;
    return parse_regions(*text, path.string());
}

std::optional<double> study_dir::kept_threshold() const {
    const fs::path path = fs::path(path_) / kThresholdName;
    const std::optional<std::string> text = kept_line(path);
    if (!text) return std::nullopt;
    return parse_threshold(*text, path.string());
}

}  // namespace calver::study
