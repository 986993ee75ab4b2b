#include "study/folder/folder_lock.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "study/failure.hpp"

namespace calver::study {
namespace {

// The whole file, read or written.
bool lock_file(int fd, short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    while (::fcntl(fd, F_SETLK, &lock) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

bool held_by_another(int error) {
    return error == EAGAIN || error == EACCES;
}

}  // namespace

bool folder_lock::take(int folder, const std::string& path, mode how,
                       const std::function<void(const std::string&)>& waiting,
                       const std::function<bool()>& stopped,
                       const std::function<void()>& while_exclusive) {
    // One descriptor for the lock's whole life: closing any descriptor of the
    // file would let go of every lock this process holds on it.
    if (file_.is_open()) return true;
    path_ = path + "/" + kLockName;
    int fd = -1;
    do {
        fd = ::openat(folder, kLockName, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int error = errno;
        throw_system_failure("cannot open " + path_, error);
    }
    file_ = descriptor(fd);

    // Exclusive first, so that stale entries are removed by a run that knows
    // they are stale; a run that only shares the lock then downgrades it in
    // one step. Runs that share it wait only for a moment, unless a
    // run that holds it exclusive is clearing the folder.
    const auto started = std::chrono::steady_clock::now();
    bool told = false;
    for (;;) {
        if (lock_file(file_.get(), F_WRLCK)) {
            while_exclusive();
            if (how == mode::shared) downgrade();
            return true;
        }
        if (!held_by_another(errno)) {
            // No locks on this file system (ENOLCK, EOPNOTSUPP, ...): on without.
            refused_ = true;
            return true;
        }
        if (how == mode::shared) {
            if (lock_file(file_.get(), F_RDLCK)) return true;
            if (!held_by_another(errno)) {
                refused_ = true;
                return true;
            }
        }
        const bool long_wait = std::chrono::steady_clock::now() - started > std::chrono::seconds(2);
        if (!told && (how == mode::exclusive || long_wait)) {
            waiting(how == mode::exclusive
                        ? path + " is in use by other runs of calver_study: waiting for them to end"
                        : path +
                              " is being cleared by another run of calver_study: waiting for it");
            told = true;
        }
        if (stopped()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

void folder_lock::downgrade() {
    if (file_.is_open() && !refused_ && !lock_file(file_.get(), F_RDLCK)) {
        const int error = errno;
        throw_system_failure("cannot lock " + path_, error);
    }
}

}  // namespace calver::study
