// A library loaded with LD_PRELOAD into calver_study (and into whatever it
// starts) that numbers the calls which change the file system under one
// folder and makes one of them fail, as a full or failing disk would, so that
// a test can fail each such call of a run in turn. It can also refuse every
// renameat2 with flags under the folder, as FUSE file systems such as bindfs
// refuse RENAME_EXCHANGE.
//
// The environment sets it up; without CALVER_FAULT_DIR it only passes the
// calls on:
//
//   CALVER_FAULT_DIR=PATH      the folder watched: itself and everything under it
//   CALVER_FAULT_AT=N          the N-th counted call (from 1) fails; 0 or unset:
//                              none does, the calls are only counted
//   CALVER_FAULT_ERRNO=NAME    the failing call's errno: ENOSPC (the default),
//                              EIO, EDQUOT, EFBIG, EROFS, EACCES, EPERM, EINVAL,
//                              ENOSYS, EXDEV, or a number
//   CALVER_FAULT_RENAME_FLAGS=NAME  every renameat2 (or raw SYS_renameat2)
//                              with flags under the folder fails with this
//                              errno (EINVAL as bindfs answers), after its count
//   CALVER_FAULT_COUNT_FILE=PATH  each process appends "PID CALLS FAULTED" when
//                              it ends (exit or _exit): how many calls it
//                              counted, and 1 when it made one fail; a
//                              fault-free run thus tells how many points a run
//                              has. The failing call also appends "PID N fault"
//                              at once, which stays should the process then
//                              crash (HDF5 may, after a failed write).
//   CALVER_FAULT_TRACE=PATH    each counted call appended as a line
//                              "PID N CALL TARGET [-> TARGET] [FAILED errno]"
//
// Counted: write, pwrite(64), writev, pwritev(64) and ftruncate(64) on a
// descriptor opened for writing under the folder; close of such a descriptor;
// fsync and fdatasync on any descriptor under the folder (its own folders'
// too, whose fsync makes a rename last); open, open64, openat, openat64, creat
// (and the _FORTIFY_SOURCE entry points __open_2 ...) that open for writing
// (write access, O_CREAT or O_TRUNC); rename, renameat, renameat2 and raw
// SYS_renameat2 with either name under the folder; link, linkat, symlink,
// symlinkat, mkdir, mkdirat and truncate. Removals are not failed: what a
// run removes is what it no longer needs, and a disk that is full or failing
// still lets a name go (a later run removes what an interrupted one left).
// Paths are made absolute from the working folder or the dirfd
// (/proc/self/fd) and their parent resolved through symbolic links.
//
// The count is per process. A forked child (the study's netCDF writer) starts
// with its parent's count and goes on from it, so call N may fail in both;
// a program started with exec (calver_plot) inherits the environment and
// counts its own calls from 1. A failing call returns -1 with the errno and
// does nothing, except close: Linux frees the descriptor even when close
// reports an error, so this one does too, or a program that is right not to
// close twice would leak it. Calls the C library makes inside itself (stdio's
// writes through fopen/fwrite) never reach a preloaded
// library and are not seen; the study writes no stream under its folder.
// This library's own writes (the count and trace files) are not counted.

#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

extern "C" {
int __open_2(const char* path, int flags);
int __open64_2(const char* path, int flags);
int __openat_2(int dirfd, const char* path, int flags);
int __openat64_2(int dirfd, const char* path, int flags);
}

namespace {

// Absolute paths are built in this much room: a dirfd's path and a relative
// name may each be as long as PATH_MAX.
constexpr std::size_t kPathRoom = 2 * PATH_MAX + 2;
constexpr int kTrackedDescriptors = 1 << 16;

struct settings {
    bool active = false;
    char folder[PATH_MAX] = {};
    std::size_t folder_length = 0;
    long fail_at = 0;
    int error = ENOSPC;
    int rename_flags_error = 0;
    char count_file[PATH_MAX] = {};
    char trace_file[PATH_MAX] = {};
};

std::atomic<long> calls{0};
std::atomic<bool> faulted{false};
std::atomic<bool> reported{false};
// Descriptors opened for writing under the folder; cleared before their close,
// so that a descriptor number another thread reopens meanwhile is not unmarked.
std::atomic<unsigned char> tracked[kTrackedDescriptors];

// The next definition of a C library function (dlsym(RTLD_NEXT)).
template <typename Function>
Function next_definition(const char* name) {
    void* found = ::dlsym(RTLD_NEXT, name);
    if (found == nullptr) {
        static const char text[] = "calver fault injection: a C library function is missing\n";
        (void)!::syscall(SYS_write, 2, text, sizeof text - 1);
        std::abort();
    }
    return reinterpret_cast<Function>(found);
}

// The real function, looked up once per name.
#define CALVER_NEXT(name) static const auto next = next_definition<decltype(&::name)>(#name)

// The mode an open's variadic argument carries where its flags create a file
// (a va_list cannot leave the function whose arguments it reads).
#define CALVER_MODE_ARGUMENT(flags)                    \
    mode_t mode = 0;                                   \
    if (takes_mode(flags)) {                           \
        va_list args;                                  \
        va_start(args, flags);                         \
        mode = static_cast<mode_t>(va_arg(args, int)); \
        va_end(args);                                  \
    }

// A line built in place, without the C library's formatting (which may
// take locks in a signal handler or a forked child); cut short rather than
// overflowing.
class text_line {
  public:
    text_line() { text_[0] = '\0'; }
    text_line& operator<<(const char* text) {
        while (*text != '\0' && used_ + 1 < sizeof text_)
            text_[used_++] = *text++;
        text_[used_] = '\0';
        return *this;
    }
    text_line& operator<<(unsigned long long value) {
        char digits[24];
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        char text[24];
        for (int i = 0; i < count; ++i)
            text[i] = digits[count - 1 - i];
        text[count] = '\0';
        return *this << text;
    }
    const char* c_str() const { return text_; }

  private:
    char text_[3 * kPathRoom];
    std::size_t used_ = 0;
};

// Appends `text` to `out` (of `size` bytes); false when it does not fit.
bool append(char* out, std::size_t size, const char* text) {
    const std::size_t used = std::strlen(out);
    const std::size_t more = std::strlen(text);
    if (used + more + 1 > size) return false;
    std::memcpy(out + used, text, more + 1);
    return true;
}

// The path a descriptor stands for, as /proc shows it.
bool descriptor_path(int fd, char* out, std::size_t size) {
    text_line link;
    link << "/proc/self/fd/" << static_cast<unsigned long long>(fd);
    const ssize_t length = ::readlink(link.c_str(), out, size - 1);
    if (length <= 0) return false;
    out[length] = '\0';
    return out[0] == '/';
}

// Drops empty and "." components and applies ".." to the text alone; the
// parent folder is resolved through symbolic links afterwards.
void normalise(char* path) {
    char* write = path;  // the result grows at the front of the same text
    const char* read = path;
    while (*read != '\0') {
        while (*read == '/')
            ++read;
        if (*read == '\0') break;
        const char* end = read;
        while (*end != '\0' && *end != '/')
            ++end;
        const std::size_t length = static_cast<std::size_t>(end - read);
        if (length == 1 && read[0] == '.') {
            // nothing
        } else if (length == 2 && read[0] == '.' && read[1] == '.') {
            while (write > path && *(write - 1) != '/')
                --write;
            if (write > path) --write;  // the slash before the dropped name
        } else {
            *write++ = '/';
            std::memmove(write, read, length);
            write += length;
        }
        read = end;
    }
    if (write == path) *write++ = '/';
    *write = '\0';
}

// The absolute form of `path`, taken relative to `dirfd` (or the working
// folder): normalised, with its parent folder resolved when it exists. The
// last name itself is not followed: a rename or unlink acts on the link.
bool absolute_path(int dirfd, const char* path, char* out) {
    if (path == nullptr || path[0] == '\0') return false;
    out[0] = '\0';
    if (path[0] != '/') {
        if (dirfd == AT_FDCWD) {
            if (::getcwd(out, PATH_MAX) == nullptr) return false;
        } else if (!descriptor_path(dirfd, out, PATH_MAX)) {
            return false;
        }
        if (!append(out, kPathRoom, "/")) return false;
    }
    if (!append(out, kPathRoom, path)) return false;
    normalise(out);
    char* last_slash = std::strrchr(out, '/');
    if (last_slash == out) return true;  // a name in /
    *last_slash = '\0';
    char parent[PATH_MAX];
    const bool resolved = ::realpath(out, parent) != nullptr;
    *last_slash = '/';
    if (!resolved) return true;  // a parent not made yet: the text alone
    char name[kPathRoom];
    std::strcpy(name, last_slash);
    std::strcpy(out, parent);
    return append(out, kPathRoom, std::strcmp(parent, "/") == 0 ? name + 1 : name);
}

int errno_from_name(const char* name) {
    static const struct {
        const char* name;
        int value;
    } known[] = {{"ENOSPC", ENOSPC}, {"EIO", EIO},       {"EDQUOT", EDQUOT}, {"EFBIG", EFBIG},
                 {"EROFS", EROFS},   {"EACCES", EACCES}, {"EPERM", EPERM},   {"EINVAL", EINVAL},
                 {"ENOSYS", ENOSYS}, {"EXDEV", EXDEV}};
    for (const auto& entry : known)
        if (std::strcmp(entry.name, name) == 0) return entry.value;
    char* end = nullptr;
    const long value = std::strtol(name, &end, 10);
    if (end != name && *end == '\0' && value > 0 && value < 4096) return static_cast<int>(value);
    static const char text[] =
        "calver fault injection: CALVER_FAULT_ERRNO or CALVER_FAULT_RENAME_FLAGS is neither an "
        "errno name this library knows nor a number\n";
    (void)!::syscall(SYS_write, 2, text, sizeof text - 1);
    std::abort();
}

settings read_settings() {
    settings s;
    const char* folder = std::getenv("CALVER_FAULT_DIR");
    if (folder == nullptr || folder[0] == '\0') return s;
    char resolved[kPathRoom];
    if (!absolute_path(AT_FDCWD, folder, resolved) || std::strlen(resolved) >= PATH_MAX) return s;
    // The folder itself may not exist yet (a fresh study makes it), so it is
    // resolved as a call's target is: its parent through links.
    std::strcpy(s.folder, resolved);
    s.folder_length = std::strlen(s.folder);
    if (s.folder_length > 1 && s.folder[s.folder_length - 1] == '/')
        s.folder[--s.folder_length] = 0;
    if (const char* at = std::getenv("CALVER_FAULT_AT")) s.fail_at = std::atol(at);
    if (const char* name = std::getenv("CALVER_FAULT_ERRNO"); name != nullptr && name[0] != '\0')
        s.error = errno_from_name(name);
    if (const char* name = std::getenv("CALVER_FAULT_RENAME_FLAGS");
        name != nullptr && name[0] != '\0')
        s.rename_flags_error = errno_from_name(name);
    if (const char* path = std::getenv("CALVER_FAULT_COUNT_FILE");
        path != nullptr && std::strlen(path) < PATH_MAX)
        std::strcpy(s.count_file, path);
    if (const char* path = std::getenv("CALVER_FAULT_TRACE");
        path != nullptr && std::strlen(path) < PATH_MAX)
        std::strcpy(s.trace_file, path);
    s.active = true;
    return s;
}

const settings& config() {
    static const settings s = read_settings();
    return s;
}

bool inside(const char* path) {
    const settings& s = config();
    if (std::strncmp(path, s.folder, s.folder_length) != 0) return false;
    return path[s.folder_length] == '\0' || path[s.folder_length] == '/' ||
           (s.folder_length == 1 && s.folder[0] == '/');
}

// Whether `path` (relative to `dirfd`) lies in the folder; its absolute form
// goes to `target`. Leaves errno as it was.
bool watched_path(int dirfd, const char* path, char* target) {
    if (!config().active) return false;
    const int saved = errno;
    const bool result = absolute_path(dirfd, path, target) && inside(target);
    errno = saved;
    return result;
}

void track(int fd, bool writing_under_folder) {
    if (fd >= 0 && fd < kTrackedDescriptors) tracked[fd].store(writing_under_folder ? 1 : 0);
}

// Whether a descriptor's writes are counted: opened for writing under the
// folder, as tracked by the open calls or, for one opened where this library
// could not see it (dup, a stream), as its access mode and /proc say. With
// `any_access`, any descriptor under the folder, a folder's own too (fsync).
bool watched_descriptor(int fd, char* target, bool any_access) {
    if (!config().active || fd < 0) return false;
    const int saved = errno;
    bool result = false;
    target[0] = '\0';
    if (fd < kTrackedDescriptors && tracked[fd].load() != 0) {
        result = true;
        if (config().trace_file[0] != '\0') descriptor_path(fd, target, kPathRoom);
    } else {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags >= 0 && (any_access || (flags & O_ACCMODE) != O_RDONLY))
            result = descriptor_path(fd, target, kPathRoom) && inside(target);
    }
    errno = saved;
    return result;
}

void write_to(const char* path, const char* text) {
    static const auto real_open = next_definition<decltype(&::open)>("open");
    static const auto real_write = next_definition<decltype(&::write)>("write");
    static const auto real_close = next_definition<decltype(&::close)>("close");
    const int fd = real_open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    // One write to an O_APPEND file keeps the lines of processes apart.
    (void)!real_write(fd, text, std::strlen(text));
    real_close(fd);
}

unsigned long long this_process() {
    return static_cast<unsigned long long>(::getpid());
}

void trace(long number, const char* call, const char* target, const char* second, bool failing) {
    text_line line;
    line << this_process() << " " << static_cast<unsigned long long>(number) << " " << call << " "
         << (target[0] != '\0' ? target : "?");
    if (second != nullptr) line << " -> " << second;
    if (failing) line << " FAILED " << static_cast<unsigned long long>(config().error);
    line << "\n";
    write_to(config().trace_file, line.c_str());
}

// Numbers a counted call; true for the one that is to fail.
bool counted(const char* call, const char* target, const char* second = nullptr) {
    const long number = calls.fetch_add(1) + 1;
    const bool failing = number == config().fail_at;
    const int saved = errno;
    if (failing) {
        faulted.store(true);
        if (config().count_file[0] != '\0') {
            text_line line;
            line << this_process() << " " << static_cast<unsigned long long>(number) << " fault\n";
            write_to(config().count_file, line.c_str());
        }
    }
    if (config().trace_file[0] != '\0') trace(number, call, target, second, failing);
    errno = saved;
    return failing;
}

int failure(int error) {
    errno = error;
    return -1;
}

int failure() {
    return failure(config().error);
}

void report() {
    const settings& s = config();
    if (!s.active || s.count_file[0] == '\0' || reported.exchange(true)) return;
    const int saved = errno;
    text_line line;
    line << this_process() << " " << static_cast<unsigned long long>(calls.load()) << " "
         << (faulted.load() ? "1" : "0") << "\n";
    write_to(s.count_file, line.c_str());
    errno = saved;
}

__attribute__((destructor)) void report_at_exit() {
    report();
}

bool opens_for_writing(int flags) {
    return (flags & O_ACCMODE) != O_RDONLY || (flags & (O_CREAT | O_TRUNC)) != 0;
}

bool takes_mode(int flags) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

// Every open goes through here: counted when it opens for writing under the
// folder, and its descriptor marked for the calls on it.
template <typename Open>
int open_call(const char* call, int dirfd, const char* path, int flags, Open&& open) {
    char target[kPathRoom];
    const bool watched = opens_for_writing(flags) && watched_path(dirfd, path, target);
    if (watched && counted(call, target)) return failure();
    const int fd = open();
    if (fd >= 0) track(fd, watched);
    return fd;
}

// Counted when either name lies in the folder; returns the errno to fail with
// or 0.
int rename_fault(const char* call, int olddirfd, const char* oldpath, int newdirfd,
                 const char* newpath, unsigned flags) {
    char from[kPathRoom], to[kPathRoom];
    const bool old_watched = watched_path(olddirfd, oldpath, from);
    const bool new_watched = watched_path(newdirfd, newpath, to);
    if (!old_watched && !new_watched) return 0;
    if (counted(call, old_watched ? from : to, old_watched && new_watched ? to : nullptr))
        return config().error;
    if (flags != 0 && config().rename_flags_error != 0) return config().rename_flags_error;
    return 0;
}

template <typename Call>
int path_call(const char* call, int dirfd, const char* path, Call&& real) {
    char target[kPathRoom];
    if (watched_path(dirfd, path, target) && counted(call, target)) return failure();
    return real();
}

template <typename Call>
auto descriptor_call(const char* call, int fd, bool any_access, Call&& real) -> decltype(real()) {
    char target[kPathRoom];
    if (watched_descriptor(fd, target, any_access) && counted(call, target)) return failure();
    return real();
}

}  // namespace

extern "C" {

// ---------------------------------------------------------------------------
// Opening.

int open(const char* path, int flags, ...) {
    CALVER_NEXT(open);
    CALVER_MODE_ARGUMENT(flags);
    return open_call("open", AT_FDCWD, path, flags, [&] { return next(path, flags, mode); });
}

int open64(const char* path, int flags, ...) {
    CALVER_NEXT(open64);
    CALVER_MODE_ARGUMENT(flags);
    return open_call("open64", AT_FDCWD, path, flags, [&] { return next(path, flags, mode); });
}

int openat(int dirfd, const char* path, int flags, ...) {
    CALVER_NEXT(openat);
    CALVER_MODE_ARGUMENT(flags);
    return open_call("openat", dirfd, path, flags, [&] { return next(dirfd, path, flags, mode); });
}

int openat64(int dirfd, const char* path, int flags, ...) {
    CALVER_NEXT(openat64);
    CALVER_MODE_ARGUMENT(flags);
    return open_call("openat64", dirfd, path, flags,
                     [&] { return next(dirfd, path, flags, mode); });
}

int __open_2(const char* path, int flags) {
    CALVER_NEXT(__open_2);
    return open_call("open", AT_FDCWD, path, flags, [&] { return next(path, flags); });
}

int __open64_2(const char* path, int flags) {
    CALVER_NEXT(__open64_2);
    return open_call("open64", AT_FDCWD, path, flags, [&] { return next(path, flags); });
}

int __openat_2(int dirfd, const char* path, int flags) {
    CALVER_NEXT(__openat_2);
    return open_call("openat", dirfd, path, flags, [&] { return next(dirfd, path, flags); });
}

int __openat64_2(int dirfd, const char* path, int flags) {
    CALVER_NEXT(__openat64_2);
    return open_call("openat64", dirfd, path, flags, [&] { return next(dirfd, path, flags); });
}

int creat(const char* path, mode_t mode) {
    CALVER_NEXT(creat);
    return open_call("creat", AT_FDCWD, path, O_CREAT | O_WRONLY | O_TRUNC,
                     [&] { return next(path, mode); });
}

int creat64(const char* path, mode_t mode) {
    CALVER_NEXT(creat64);
    return open_call("creat64", AT_FDCWD, path, O_CREAT | O_WRONLY | O_TRUNC,
                     [&] { return next(path, mode); });
}

// ---------------------------------------------------------------------------
// Calls on a descriptor.

ssize_t write(int fd, const void* data, size_t size) {
    CALVER_NEXT(write);
    return descriptor_call("write", fd, false, [&] { return next(fd, data, size); });
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t at) {
    CALVER_NEXT(pwrite);
    return descriptor_call("pwrite", fd, false, [&] { return next(fd, data, size, at); });
}

ssize_t pwrite64(int fd, const void* data, size_t size, off64_t at) {
    CALVER_NEXT(pwrite64);
    return descriptor_call("pwrite64", fd, false, [&] { return next(fd, data, size, at); });
}

ssize_t writev(int fd, const struct iovec* parts, int count) {
    CALVER_NEXT(writev);
    return descriptor_call("writev", fd, false, [&] { return next(fd, parts, count); });
}

ssize_t pwritev(int fd, const struct iovec* parts, int count, off_t at) {
    CALVER_NEXT(pwritev);
    return descriptor_call("pwritev", fd, false, [&] { return next(fd, parts, count, at); });
}

ssize_t pwritev64(int fd, const struct iovec* parts, int count, off64_t at) {
    CALVER_NEXT(pwritev64);
    return descriptor_call("pwritev64", fd, false, [&] { return next(fd, parts, count, at); });
}

int ftruncate(int fd, off_t length) {
    CALVER_NEXT(ftruncate);
    return descriptor_call("ftruncate", fd, false, [&] { return next(fd, length); });
}

int ftruncate64(int fd, off64_t length) {
    CALVER_NEXT(ftruncate64);
    return descriptor_call("ftruncate64", fd, false, [&] { return next(fd, length); });
}

int fsync(int fd) {
    CALVER_NEXT(fsync);
    return descriptor_call("fsync", fd, true, [&] { return next(fd); });
}

int fdatasync(int fd) {
    CALVER_NEXT(fdatasync);
    return descriptor_call("fdatasync", fd, true, [&] { return next(fd); });
}

int close(int fd) {
    CALVER_NEXT(close);
    char target[kPathRoom];
    const bool watched = watched_descriptor(fd, target, false);
    track(fd, false);
    if (watched && counted("close", target)) {
        next(fd);
        return failure();
    }
    return next(fd);
}

// ---------------------------------------------------------------------------
// Calls on names.

int rename(const char* oldpath, const char* newpath) {
    CALVER_NEXT(rename);
    if (int error = rename_fault("rename", AT_FDCWD, oldpath, AT_FDCWD, newpath, 0))
        return failure(error);
    return next(oldpath, newpath);
}

int renameat(int olddirfd, const char* oldpath, int newdirfd, const char* newpath) {
    CALVER_NEXT(renameat);
    if (int error = rename_fault("renameat", olddirfd, oldpath, newdirfd, newpath, 0))
        return failure(error);
    return next(olddirfd, oldpath, newdirfd, newpath);
}

int renameat2(int olddirfd, const char* oldpath, int newdirfd, const char* newpath,
              unsigned int flags) {
    CALVER_NEXT(renameat2);
    if (int error = rename_fault("renameat2", olddirfd, oldpath, newdirfd, newpath, flags))
        return failure(error);
    return next(olddirfd, oldpath, newdirfd, newpath, flags);
}

int link(const char* oldpath, const char* newpath) {
    CALVER_NEXT(link);
    return path_call("link", AT_FDCWD, newpath, [&] { return next(oldpath, newpath); });
}

int linkat(int olddirfd, const char* oldpath, int newdirfd, const char* newpath, int flags) {
    CALVER_NEXT(linkat);
    return path_call("linkat", newdirfd, newpath,
                     [&] { return next(olddirfd, oldpath, newdirfd, newpath, flags); });
}

int symlink(const char* target, const char* linkpath) {
    CALVER_NEXT(symlink);
    return path_call("symlink", AT_FDCWD, linkpath, [&] { return next(target, linkpath); });
}

int symlinkat(const char* target, int newdirfd, const char* linkpath) {
    CALVER_NEXT(symlinkat);
    return path_call("symlinkat", newdirfd, linkpath,
                     [&] { return next(target, newdirfd, linkpath); });
}

int mkdir(const char* path, mode_t mode) {
    CALVER_NEXT(mkdir);
    return path_call("mkdir", AT_FDCWD, path, [&] { return next(path, mode); });
}

int mkdirat(int dirfd, const char* path, mode_t mode) {
    CALVER_NEXT(mkdirat);
    return path_call("mkdirat", dirfd, path, [&] { return next(dirfd, path, mode); });
}

int truncate(const char* path, off_t length) {
    CALVER_NEXT(truncate);
    return path_call("truncate", AT_FDCWD, path, [&] { return next(path, length); });
}

// A program may call renameat2 through syscall() where its C library lacks
// the function; every other system call passes through untouched.
long syscall(long number, ...) {
    CALVER_NEXT(syscall);
    va_list args;
    va_start(args, number);
    long a[6];
    for (long& argument : a)
        argument = va_arg(args, long);
    va_end(args);
    if (number == SYS_renameat2) {
        const int olddirfd = static_cast<int>(a[0]);
        const int newdirfd = static_cast<int>(a[2]);
        const auto* oldpath = reinterpret_cast<const char*>(a[1]);
        const auto* newpath = reinterpret_cast<const char*>(a[3]);
        if (int error = rename_fault("renameat2", olddirfd, oldpath, newdirfd, newpath,
                                     static_cast<unsigned>(a[4])))
            return failure(error);
    }
    return next(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}

// ---------------------------------------------------------------------------
// The end of a process that skips the destructors: the netCDF writer, a
// forked child, ends with _exit.

[[noreturn]] void _exit(int status) {
    CALVER_NEXT(_exit);
    report();
    next(status);
    __builtin_unreachable();
}

[[noreturn]] void _Exit(int status) {
    CALVER_NEXT(_Exit);
    report();
    next(status);
    __builtin_unreachable();
}

}  // extern "C"
