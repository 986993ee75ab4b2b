#include "study/durable_files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "study/descriptor.hpp"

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
        fd = ::openat(folder, name.c_str(), flags | O_CLOEXEC);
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

}  // namespace

void sync_file(int fd, const std::string& name) {
    while (::fsync(fd) != 0) {
        if (errno == EINTR) continue;
        // What cannot be flushed (a folder on some file systems) has nothing to lose.
        if (errno == EINVAL || errno == EROFS || errno == ENOSYS || errno == EOPNOTSUPP) return;
        throw_system_failure("cannot write " + name, errno);
    }
}

void sync_folder(int folder, const std::string& name) {
    sync_file(folder, name);
}

void sync_entry(int folder, const std::string& name) {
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
                sync_file(file.get(), name + "/" + child_name);
            }
        } catch (...) {
            ::closedir(entries);
            throw;
        }
        ::closedir(entries);
    }
    sync_file(entry.get(), name);
}

void put_in_place(int folder, const std::string& temporary, const std::string& target,
                  const std::string& aside) {
    if (::renameat(folder, temporary.c_str(), folder, target.c_str()) != 0) {
        const int error = errno;
        if (error != EEXIST && error != ENOTEMPTY)
            throw_system_failure("cannot put " + target + " in place", error);
        // A folder there already: swapped in whole, the old one then dropped.
        if (::renameat2(folder, temporary.c_str(), folder, target.c_str(), RENAME_EXCHANGE) == 0) {
            sync_folder(folder, target);
            remove_entry(folder, temporary);
            return;
        }
        if (!flag_refused(errno)) throw_system_failure("cannot replace " + target, errno);
        // No swap here: the old folder goes aside, the new one in. Between the
        // two, a crash leaves the old one at `aside`, where restore_or_drop_aside finds it.
        if (::renameat(folder, target.c_str(), folder, aside.c_str()) != 0)
            throw_system_failure("cannot replace " + target, errno);
        if (::renameat(folder, temporary.c_str(), folder, target.c_str()) != 0) {
            const int failed = errno;
            ::renameat(folder, aside.c_str(), folder, target.c_str());
            throw_system_failure("cannot replace " + target, failed);
        }
        sync_folder(folder, target);
        remove_entry(folder, aside);
        return;
    }
    sync_folder(folder, target);
}

bool put_in_place_if_absent(int folder, const std::string& temporary, const std::string& target) {
    // A link puts the file in place only where there is none, so that of runs
    // that start together exactly one puts it there.
    if (::linkat(folder, temporary.c_str(), folder, target.c_str(), 0) == 0) {
        sync_folder(folder, target);
        ::unlinkat(folder, temporary.c_str(), 0);
        return true;
    }
    int error = errno;
    if (error == EEXIST) return false;
    if (!link_refused(error)) throw_system_failure("cannot write " + target, error);
    if (::renameat2(folder, temporary.c_str(), folder, target.c_str(), RENAME_NOREPLACE) == 0) {
        sync_folder(folder, target);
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
    sync_folder(folder, target);
    return true;
}

void restore_or_drop_aside(int folder, const std::string& aside, const std::string& target) {
    if (!exists(folder, aside)) return;
    if (exists(folder, target)) {
        remove_entry(folder, aside);
    } else if (::renameat(folder, aside.c_str(), folder, target.c_str()) == 0) {
        ::fsync(folder);
    }
}

}  // namespace calver::study
