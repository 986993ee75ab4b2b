#include "study/folder/durable_write.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "study/folder/folder_layout.hpp"

namespace calver::study {
namespace {

// The answers of a system that does not offer a rename flag, rather than a
// failure of the rename itself.
bool flag_refused(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP;
}

// What a link is refused with where a file system has none.
bool link_refused(int error) {
    return error == EPERM || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP ||
           error == EXDEV || error == EMLINK;
}

descriptor open_entry(int folder, const std::string& name, int flags) {
    int fd = -1;
    do {
        fd = ::openat(folder, name.c_str(), flags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return descriptor(fd);
}

bool exists(int folder, const std::string& name) {
    struct stat st {};
    return ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// Removes `name` in `folder` and, for a folder, what it holds; errors are left:
// what is removed here is a copy that nothing needs any more.
void remove_entry(int folder, const std::string& name) {
    if (::unlinkat(folder, name.c_str(), 0) == 0 || errno == ENOENT) return;
    descriptor inner = open_entry(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (inner.is_open()) {
        const int listed = ::dup(inner.get());
        if (DIR* entries = listed >= 0 ? ::fdopendir(listed) : nullptr) {
            while (const dirent* entry = ::readdir(entries)) {
                const std::string child = entry->d_name;
                if (child != "." && child != "..") remove_entry(inner.get(), child);
            }
            ::closedir(entries);
        } else if (listed >= 0) {
            ::close(listed);
        }
    }
    ::unlinkat(folder, name.c_str(), AT_REMOVEDIR);
}

// Flushes `fd`, failing as `failing` says.
void flush_or_fail(int fd, const std::string& failing) {
    while (::fsync(fd) != 0) {
        if (errno == EINTR) continue;
        // What cannot be flushed (a folder on some file systems) has nothing to lose.
        if (errno == EINVAL || errno == EROFS || errno == ENOSYS || errno == EOPNOTSUPP) return;
        throw_system_failure(failing, errno);
    }
}

// Flushes the folder open as `folder` itself (its entries, after renames).
void flush_folder(int folder, const std::string& name) {
    flush_or_fail(folder, "cannot write " + name);
}

// A path as what leads to its last component (up to and with the last '/',
// empty for a bare name) and that component.
struct path_parts {
    std::string lead;
    std::string name;
    std::string folder() const { return lead.empty() ? "." : lead; }
};
path_parts split_path(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {"", path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

}  // namespace

void flush_file(int fd, const std::string& name) {
    flush_or_fail(fd, "cannot write " + name);
}

void flush_folder_if_possible(int folder) {
    while (::fsync(folder) != 0 && errno == EINTR) {
    }
}

void flush_entry(int folder, const std::string& name) {
    descriptor entry = open_entry(folder, name, O_RDONLY | O_NOFOLLOW);
    if (!entry.is_open()) throw_system_failure("cannot open " + name, errno);
    struct stat st {};
    if (::fstat(entry.get(), &st) != 0) throw_system_failure("cannot open " + name, errno);
    if (S_ISDIR(st.st_mode)) {
        const int listed = ::dup(entry.get());
        DIR* entries = listed >= 0 ? ::fdopendir(listed) : nullptr;
        if (entries == nullptr) {
            const int error = errno;
            if (listed >= 0) ::close(listed);
            throw_system_failure("cannot read " + name, error);
        }
        try {
            while (const dirent* child = ::readdir(entries)) {
                const std::string child_name = child->d_name;
                if (child_name == "." || child_name == "..") continue;
                descriptor file = open_entry(entry.get(), child_name, O_RDONLY | O_NOFOLLOW);
                if (!file.is_open())
                    throw_system_failure("cannot open " + name + "/" + child_name, errno);
                flush_file(file.get(), name + "/" + child_name);
            }
        } catch (...) {
            ::closedir(entries);
            throw;
        }
        ::closedir(entries);
    }
    flush_file(entry.get(), name);
}

void atomic_replace(int folder, const std::string& temporary, const std::string& target,
                    const std::string& aside) {
    if (::renameat(folder, temporary.c_str(), folder, target.c_str()) != 0) {
        const int error = errno;
        if (error != EEXIST && error != ENOTEMPTY)
            throw_system_failure("cannot put " + target + " in place", error);
        // A folder there already: swapped in whole, the old one then dropped.
        if (::renameat2(folder, temporary.c_str(), folder, target.c_str(), RENAME_EXCHANGE) == 0) {
            flush_folder(folder, target);
            remove_entry(folder, temporary);
            return;
        }
        if (!flag_refused(errno)) throw_system_failure("cannot replace " + target, errno);
        // No swap here: the old folder goes aside, the new one in. Between the
        // two, a crash leaves the old one at `aside`, where settle_aside finds it.
        if (::renameat(folder, target.c_str(), folder, aside.c_str()) != 0)
            throw_system_failure("cannot replace " + target, errno);
        if (::renameat(folder, temporary.c_str(), folder, target.c_str()) != 0) {
            const int failed = errno;
            ::renameat(folder, aside.c_str(), folder, target.c_str());
            throw_system_failure("cannot replace " + target, failed);
        }
        flush_folder(folder, target);
        remove_entry(folder, aside);
        return;
    }
    flush_folder(folder, target);
}

bool place_if_absent(int folder, const std::string& temporary, const std::string& target) {
    // A link puts the file in place only where there is none, so that of runs
    // that start together exactly one puts it there.
    if (::linkat(folder, temporary.c_str(), folder, target.c_str(), 0) == 0) {
        flush_folder(folder, target);
        ::unlinkat(folder, temporary.c_str(), 0);
        return true;
    }
    int error = errno;
    if (error == EEXIST) return false;
    if (!link_refused(error)) throw_system_failure("cannot write " + target, error);
    if (::renameat2(folder, temporary.c_str(), folder, target.c_str(), RENAME_NOREPLACE) == 0) {
        flush_folder(folder, target);
        return true;
    }
    error = errno;
    if (error == EEXIST) return false;
    if (!flag_refused(error)) throw_system_failure("cannot write " + target, error);
    // Neither links nor the flag: a look, then a rename. Two runs may both
    // look before either renames; the caller reads back what is there.
    if (exists(folder, target)) return false;
    if (::renameat(folder, temporary.c_str(), folder, target.c_str()) != 0)
        throw_system_failure("cannot write " + target, errno);
    flush_folder(folder, target);
    return true;
}

void settle_aside(int folder, const std::string& aside, const std::string& target) {
    if (!exists(folder, aside)) return;
    if (exists(folder, target)) {
        remove_entry(folder, aside);
    } else if (::renameat(folder, aside.c_str(), folder, target.c_str()) == 0) {
        flush_folder_if_possible(folder);
    }
}

int move_entry(int folder, const std::string& from, const std::string& to) {
    return ::renameat(folder, from.c_str(), folder, to.c_str()) == 0 ? 0 : errno;
}

pending_names::pending_names() {
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    host_ = host;
    // Host names hold no '.' here, so that read_pending_owner finds the pid.
    for (char& c : host_)
        if (c == '.' || c == '/') c = '_';
}

std::string pending_names::named(std::string_view prefix, std::string_view what) const {
    return std::string(prefix) + host_ + "." + std::to_string(::getpid()) + "." + std::string(what);
}

std::string pending_names::temporary(std::string_view what) const {
    return named(kTemporaryPrefix, what);
}

std::string pending_names::aside(std::string_view what) const {
    return named(kAsidePrefix, what);
}

bool read_pending_owner(std::string_view name, std::string_view prefix, pending_owner& owner) {
    if (name.substr(0, prefix.size()) != prefix) return false;
    const std::string rest(name.substr(prefix.size()));
    const std::size_t dot = rest.find('.');
    if (dot == std::string::npos) return false;
    char* end = nullptr;
    const long pid = std::strtol(rest.c_str() + dot + 1, &end, 10);
    if (end == rest.c_str() + dot + 1 || *end != '.') return false;
    owner = pending_owner{rest.substr(0, dot), pid, std::string(end + 1)};
    return true;
}

std::string make_unique_temporary_beside(const std::string& target) {
    // A hidden name that keeps the target's, so that a leftover of a killed
    // run is recognisable beside it.
    const path_parts parts = split_path(target);
    const std::string pattern = parts.lead + "." + parts.name + ".tmp.XXXXXX";
    std::vector<char> made(pattern.begin(), pattern.end());
    made.push_back('\0');
    const int fd = ::mkstemp(made.data());
    if (fd < 0) throw_system_failure("cannot write " + target, errno);
    // mkstemp makes the file private; the file gets a new file's usual mode.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, static_cast<mode_t>(0666) & ~mask);
    ::close(fd);
    return made.data();
}

void replace_file_by_path(const std::string& temporary, const std::string& target) {
    const descriptor file = open_entry(AT_FDCWD, temporary, O_RDONLY);
    if (!file.is_open()) throw_system_failure("cannot open " + temporary, errno);
    flush_file(file.get(), target);
    const path_parts parts = split_path(target);
    const descriptor folder = open_entry(AT_FDCWD, parts.folder(), O_RDONLY | O_DIRECTORY);
    if (!folder.is_open()) throw_system_failure("cannot open " + parts.folder(), errno);
    atomic_replace(folder.get(), split_path(temporary).name, parts.name,
                   pending_names().aside(parts.name));
}

durable_file::durable_file(int folder, std::string temporary, std::string target,
                           std::string failing)
    : folder_(folder),
      temporary_(std::move(temporary)),
      target_(std::move(target)),
      failing_(failing.empty() ? "cannot write " + target_ : std::move(failing)) {
    file_ = open_entry(folder_, temporary_, O_WRONLY | O_CREAT | O_TRUNC);
    if (!file_.is_open()) throw_system_failure(failing_, errno);
}

durable_file::~durable_file() {
    file_.close();
    if (!placed_) ::unlinkat(folder_, temporary_.c_str(), 0);
}

void durable_file::put(std::string_view text) {
    if (!write_whole(file_.get(), text)) throw_system_failure(failing_, errno);
}

void durable_file::finish_writing() {
    // On disk before it is put in place: a crash never leaves a file there
    // that looks whole and is not.
    flush_or_fail(file_.get(), failing_);
    if (!file_.close()) throw_system_failure(failing_, errno);
}

void durable_file::replace(const std::string& aside) {
    finish_writing();
    atomic_replace(folder_, temporary_, target_, aside);
    placed_ = true;
}

bool durable_file::place_if_absent() {
    finish_writing();
    placed_ = study::place_if_absent(folder_, temporary_, target_);
    return placed_;
}

}  // namespace calver::study
