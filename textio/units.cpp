/*
 * Routes record reads and writes to numbered file units or to the console. A unit's output
 * collects in its block, while the reader's position stands for the logical place in the file, so
 * a read, rewind, step back or close flushes the block first. Reads count records and note the end
 * of file, and backspace_unit relies on both. Failures leave through io_failure or
 * io_system_failure unless the caller asked for an exit or receives an error code.
 */
#include "textio/units.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "textio/detail/console.hpp"
#include "textio/detail/run_data.hpp"
#include "textio/line_reader.hpp"
#include "textio/run_end.hpp"
#include "textio/text_buffer.hpp"

namespace calver::textio {
namespace {

constexpr std::size_t kOutputBlock = 8192;

using detail::file_unit;

std::string_view trim_trailing(std::string_view s) {
    auto last = s.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string_view{} : s.substr(0, last + 1);
}

// Null stands for both an unused slot and a number outside 0 to kMaxUnit. The console's -1 gives
// null too, so rewind, backspace and close do nothing for it.
file_unit* find(const run_context& run, int unit) {
    if (unit < 0 || unit > kMaxUnit) return nullptr;
    return run.data().units[static_cast<std::size_t>(unit)].get();
}

file_unit& connected(run_context& run, int unit, std::string_view operation) {
    file_unit* u = find(run, unit);
    if (u == nullptr) io_failure(failure_cause::not_connected, operation, unit);
    return *u;
}

// Writes the pending output block; the first bytes that reach the file after an
// open, rewind or step back cut the file off behind them. Returns errno or 0.
int flush_block(file_unit& u) {
    // With nothing pending, no cut happens either: a unit that was rewound and then only read
    // keeps its file whole.
    if (u.block.empty()) return 0;
    const char* data = u.block.data();
    std::size_t left = u.block.size();
    std::int64_t at = u.block_start;
    while (left > 0) {
        // pwrite names its own offset, so the descriptor's position plays no part; an unseekable
        // file takes the bytes in order. A short write goes round again with the remainder.
        ssize_t n = u.seekable ? ::pwrite(u.fd, data, left, static_cast<off_t>(at))
                               : ::write(u.fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return EIO;  // no progress: do not spin
        data += n;
        left -= static_cast<std::size_t>(n);
        at += n;
    }
    // Here `at` is the end of the written bytes, so older content behind them goes. The flag then
    // drops, and following blocks extend the file without another cut.
    if (u.truncate_on_write && u.regular) {
        if (::ftruncate(u.fd, static_cast<off_t>(at)) != 0) return errno;
    }
    u.truncate_on_write = false;
    u.block.clear();
    u.block_start = at;
    u.reader.seek(at);
    return 0;
}

void flush_or_fail(file_unit& u, std::string_view operation, int unit) {
    if (u.block.empty()) return;  // the usual case on every read
    if (int err = flush_block(u); err != 0) io_system_failure(err, operation, unit);
}

// Closes the unit's file after writing its pending output. Returns errno or 0;
// the unit is freed either way.
int release(run_context& run, int unit) {
    auto& slot = run.data().units[static_cast<std::size_t>(unit)];
    if (!slot) return 0;
    int err = flush_block(*slot);
    // A flush error takes precedence over a close error; output that could not be flushed is lost
    // with the slot.
    if (::close(slot->fd) != 0 && err == 0) err = errno;
    slot.reset();
    return err;
}

// Returns a descriptor or the negated errno; `created` and `writable` tell which of the attempts
// succeeded.
int open_file(int folder, const std::string& path, bool& created, bool& writable,
              open_status status) {
    created = false;
    writable = true;
    for (;;) {
        int fd = ::openat(folder, path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd >= 0) return fd;
        int err = errno;
        if (err == ENOENT && status == open_status::unknown) {
            // O_EXCL makes the call fail if the file has appeared since the first attempt, so
            // `created` is true only for a file made here; the next pass opens the other one.
            fd = ::openat(folder, path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0664);
            if (fd >= 0) {
                created = true;
                return fd;
            }
            if (errno == EEXIST) continue;  // made by someone else meanwhile
            return -errno;
        }
        if (err == EACCES || err == EROFS || err == EPERM || err == ETXTBSY) {
            fd = ::openat(folder, path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0) {
                writable = false;
                return fd;
            }
            return -errno;
        }
        return -err;
    }
}

// Common end of a refused open. Without an error exit, one of the failure calls leaves the
// function; otherwise false goes back through open_unit. An error_number of 0 marks a refusal
// worded by `message`.
bool fail_open(int unit, bool error_exit, open_error* error, int error_number,
               std::string_view message, std::string_view detail) {
    if (!error_exit) {
        if (error_number != 0) io_system_failure(error_number, "OPEN", unit, detail);
        io_failure(failure_cause::open_refused, message, "OPEN", unit);
    }
    if (error != nullptr) {
        error->error_number = error_number;
        error->message = error_number != 0 ? std::strerror(error_number) : std::string(message);
    }
    return false;
}

// Position just after the line feed that ends the record before the one that
// ends at `from` (or 0), found by reading the file backwards.
std::int64_t start_of_previous_record(file_unit& u, std::int64_t from, int unit) {
    char chunk[8192];
    // Take records ab and cd, each ended by a line feed, and `from` 6: bytes 0 to 4 are searched,
    // the line feed at 2 is found and 3, the start of cd, is returned. Without the -1 the search
    // would stop at cd's own line feed and return 6.
    std::int64_t end = from - 1;  // bytes before `end` are searched, skipping the record's own end
    while (end > 0) {
        std::int64_t begin = end > static_cast<std::int64_t>(sizeof chunk)
                                 ? end - static_cast<std::int64_t>(sizeof chunk)
                                 : 0;
        ssize_t got =
            ::pread(u.fd, chunk, static_cast<std::size_t>(end - begin), static_cast<off_t>(begin));
        if (got < 0) {
            if (errno == EINTR) continue;
            io_system_failure(errno, "BACKSPACE", unit);
        }
        for (std::int64_t i = got - 1; i >= 0; --i)
            if (chunk[i] == '\n') return begin + i + 1;
        end = begin;
    }
    return 0;
}

enum class raw_result { record, end_of_file };

raw_result next_raw(run_context& run, int unit, std::string_view& raw, bool end_of_file_exit) {
    if (unit == console) {
        int err = 0;
        if (detail::console_read(run.data().console, raw, err)) return raw_result::record;
        if (err != 0) io_system_failure(err, "READ", unit);
        if (end_of_file_exit) return raw_result::end_of_file;
        io_failure(failure_cause::end_of_file, "READ", unit);
    }
    file_unit& u = connected(run, unit, "READ");
    // Pending output must reach the file before the reader looks at it, and flushing also
    // repositions the reader.
    flush_or_fail(u, "READ", unit);
    switch (u.reader.next(raw)) {
        case line_reader::status::record:
            ++u.records;
            return raw_result::record;
        case line_reader::status::error:
            // There is no break because the failure call does not return; otherwise an error would
            // fall through to the end of file.
            io_system_failure(errno, "READ", unit);
        case line_reader::status::end_of_file:
            break;
    }
    u.end_of_file = true;
    if (end_of_file_exit) return raw_result::end_of_file;
    io_failure(failure_cause::end_of_file, "READ", unit);
}

}  // namespace

bool open_unit(run_context& run, int unit, std::string_view name, open_status status,
               bool error_exit, open_error* error) {
    if (unit < 0 || unit > kMaxUnit) {
        return fail_open(unit, error_exit, error, 0, "Bad unit number", {});
    }
    std::string path(trim_blanks(name));
    if (path.empty()) return fail_open(unit, error_exit, error, 0, "Bad file specification", {});

    if (file_unit* u = find(run, unit)) {
        // The same file only when the names agree once trailing blanks are gone:
        // a name with leading blanks is another name, opened afresh.
        if (u->name == trim_trailing(name)) {
            // Status old is refused while the unit holds a file that its own open created.
            // Otherwise reopening under the same name keeps the connection, its position and its
            // pending output.
            if (status == open_status::old && u->created) {
                return fail_open(unit, error_exit, error, 0,
                                 "Specifications in OPEN statement must match currently open file",
                                 {});
            }
            return true;
        }
        // The old connection is gone before the new file is tried, so a failed open leaves the
        // unit unconnected. A close error here raises the run's failure even with `error_exit`
        // set.
        if (int err = release(run, unit); err != 0) io_system_failure(err, "CLOSE", unit);
    }

    bool created = false;
    bool writable = true;
    int fd = open_file(run.data().folder, path, created, writable, status);
    if (fd < 0) return fail_open(unit, error_exit, error, -fd, {}, path);
    struct stat st {};
    // A directory can get here through the read-only attempt. When fstat fails, the zeroed `st` is
    // no directory and errno supplies the cause, saved before close can overwrite it.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        int err = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(fd);
        return fail_open(unit, error_exit, error, err, {}, path);
    }

    auto u = std::make_unique<file_unit>();
    u->fd = fd;
    u->name = std::move(path);
    u->created = created;
    u->writable = writable;
    u->regular = S_ISREG(st.st_mode);
    u->seekable = ::lseek(fd, 0, SEEK_CUR) >= 0;
    u->block.reserve(kOutputBlock);
    u->reader.attach(fd, u->seekable, 0);
    run.data().units[static_cast<std::size_t>(unit)] = std::move(u);
    return true;
}

bool read_record(run_context& run, int unit, std::string_view& record, bool end_of_file_exit) {
    std::string_view raw;
    if (next_raw(run, unit, raw, end_of_file_exit) == raw_result::end_of_file) return false;
    if (unit == console) {
        record = raw;  // the console reader has cooked it already
        return true;
    }
    record = cook_record(raw, connected(run, unit, "READ").scratch);
    return true;
}

bool read_record_prefix(run_context& run, int unit, std::size_t columns, std::string_view& prefix,
                        bool end_of_file_exit) {
    std::string_view raw;
    if (next_raw(run, unit, raw, end_of_file_exit) == raw_result::end_of_file) return false;
    if (unit == console) {
        prefix = raw.substr(0, columns);
        return true;
    }
    prefix = cook_prefix(raw, columns, connected(run, unit, "READ").scratch);
    return true;
}

void read_records_until(run_context& run, int unit, std::size_t columns,
                        bool (*found)(std::string_view prefix, void* context), void* context) {
    if (unit == console) {
        std::string_view prefix;
        do
            read_record_prefix(run, unit, columns, prefix, false);
        while (!found(prefix, context));
        return;
    }
    // The unit is looked up and flushed once for the whole scan, so `found` must not write to,
    // close or reopen this unit while it runs.
    file_unit& u = connected(run, unit, "READ");
    flush_or_fail(u, "READ", unit);
    std::string_view raw;
    for (;;) {
        switch (u.reader.next(raw)) {
            case line_reader::status::record:
                break;
            case line_reader::status::error:
                io_system_failure(errno, "READ", unit);
            case line_reader::status::end_of_file:
                u.end_of_file = true;
                io_failure(failure_cause::end_of_file, "READ", unit);
        }
        ++u.records;
        if (found(cook_prefix(raw, columns, u.scratch), context)) return;
    }
}

void write_record(run_context& run, int unit, std::string_view chars, bool line_end) {
    if (unit == console) {
        detail::console_append(run.data().console, chars, line_end);
        return;
    }
    file_unit& u = connected(run, unit, "WRITE");
    if (!u.writable) io_failure(failure_cause::not_writable, "WRITE", unit);
    // An empty block takes its place from the reader, so output starts where the last read,
    // rewind, step back or flush left off.
    if (u.block.empty()) u.block_start = u.reader.position();
    auto put = [&](const char* data, std::size_t size) {
        while (size > 0) {
            std::size_t room = kOutputBlock - u.block.size();
            std::size_t n = size < room ? size : room;
            u.block.insert(u.block.end(), data, data + n);
            data += n;
            size -= n;
            // Flushing as soon as the block is full keeps `room` above zero on the next pass. With
            // 8000 bytes pending, a 500-character record puts in 192, flushes, and starts the new
            // block with 308.
            if (u.block.size() == kOutputBlock) flush_or_fail(u, "WRITE", unit);
        }
    };
    if (std::memchr(chars.data(), '\r', chars.size()) == nullptr) {
        put(chars.data(), chars.size());
    } else {
        std::size_t from = 0;
        // The extra pass at i equal to the size closes the last piece: for a, b, carriage return,
        // c the pieces hold 2 characters, then 1.
        for (std::size_t i = 0; i <= chars.size(); ++i) {
            if (i == chars.size() || chars[i] == '\r') {
                put(chars.data() + from, i - from);
                from = i + 1;
            }
        }
    }
    if (line_end) put("\n", 1);
    ++u.records;
    u.end_of_file = false;
    // Keeps the reader's position at the logical place, counting bytes that are still in the
    // block.
    u.reader.seek(u.block_start + static_cast<std::int64_t>(u.block.size()));
}

void end_output_statement(run_context& run, int unit) {
    if (unit != console) return;
    // Output that cannot be shown is lost: that fails the run like any failed write.
    if (int err = detail::console_show(run.data().console); err != 0)
        io_system_failure(err, "WRITE", console);
}

void rewind_unit(run_context& run, int unit) {
    file_unit* u = find(run, unit);
    if (u == nullptr) return;
    // The flush must come first: it moves the reader and clears truncate_on_write, which would
    // undo the steps below.
    flush_or_fail(*u, "REWIND", unit);
    u->reader.seek(0);
    u->records = 0;
    u->end_of_file = false;
    u->truncate_on_write = true;
}

void backspace_unit(run_context& run, int unit) {
    file_unit* u = find(run, unit);
    if (u == nullptr) return;
    flush_or_fail(*u, "BACKSPACE", unit);
    // Set even when no step back is taken, so the next write cuts the file behind itself.
    u->truncate_on_write = true;
    if (u->records == 0) {
        u->end_of_file = false;
        return;
    }
    // After reading three records and meeting the end of file, the first backspace only clears the
    // flag; the second goes back to the start of the third record.
    if (u->end_of_file) {
        // Stays at the end of the data, before the end of file.
        u->end_of_file = false;
        return;
    }
    u->reader.seek(start_of_previous_record(*u, u->reader.position(), unit));
    --u->records;
}

void close_unit(run_context& run, int unit) {
    if (find(run, unit) == nullptr) return;
    if (int err = release(run, unit); err != 0) io_system_failure(err, "CLOSE", unit);
}

int close_all_units(run_context& run, std::string* operation, int* unit) {
    int first_error = 0;
    // A failing unit does not stop the loop, so the others still get their output written; only
    // the first error is reported. On success `operation` and `unit` are left alone.
    for (int i = 0; i <= kMaxUnit; ++i) {
        if (int err = release(run, i); err != 0 && first_error == 0) {
            first_error = err;
            if (operation != nullptr) *operation = "CLOSE";
            if (unit != nullptr) *unit = i;
        }
    }
    if (int err = detail::console_show(run.data().console); err != 0 && first_error == 0) {
        first_error = err;
        if (operation != nullptr) *operation = "WRITE";
        if (unit != nullptr) *unit = console;
    }
    return first_error;
}

bool unit_is_connected(const run_context& run, int unit) {
    return find(run, unit) != nullptr;
}

// Device and inode number together identify a file, so different spellings of a path and hard
// links compare equal. If either name cannot be looked up, the answer is false.
bool names_same_file(const run_context& run, std::string_view a, std::string_view b) {
    struct stat sa {
    }, sb{};
    const int folder = run.data().folder;
    return ::fstatat(folder, std::string(trim_blanks(a)).c_str(), &sa, 0) == 0 &&
           ::fstatat(folder, std::string(trim_blanks(b)).c_str(), &sb, 0) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string folder_path(const run_context& run) {
    const int folder = run.data().folder;
    std::string path(4096, '\0');
    if (folder == AT_FDCWD) {
        if (::getcwd(path.data(), path.size()) == nullptr) return {};
        path.resize(std::strlen(path.c_str()));
        return path;
    }
    // Linux names an open folder by its descriptor's link.
    std::string link = "/proc/self/fd/" + std::to_string(folder);
    ssize_t n = ::readlink(link.c_str(), path.data(), path.size());
    if (n <= 0) return {};
    // readlink adds no terminator, so its count gives the length.
    path.resize(static_cast<std::size_t>(n));
    return path;
}

// ---------------------------------------------------------------- run context

static_assert(kCurrentFolder == AT_FDCWD);

run_context::run_context() : run_context(console_streams{}) {}

run_context::run_context(console_streams streams, int folder)
    : data_(std::make_unique<detail::run_data>()) {
    data_->console.input = streams.input;
    data_->console.output = streams.output;
    data_->console.error = streams.error;
    data_->folder = folder;
}

// Errors are dropped here, as a destructor has no caller to report them to; whoever needs them
// must call close_all_units beforehand. Units released by then are skipped.
run_context::~run_context() {
    // A run that ended without closing its files (a caller that caught a failure
    // and went on) still keeps what it wrote.
    (void)close_all_units(*this, nullptr, nullptr);
}

}  // namespace calver::textio
