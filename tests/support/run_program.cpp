/*
 * Starts a child process with its three standard streams on pipes, feeds it input while collecting
 * both outputs, then reaps it and records its status. One poll loop serves all the pipes, so
 * neither side can stall the other by filling a pipe that nobody is emptying. The transcripts that
 * result can be compared whole and printed for a failed test.
 */
#include "support/run_program.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <pthread.h>

#include <cerrno>
#include <csignal>
#include <stdexcept>

namespace calver::testing {
namespace {

void must(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string(what) + " failed");
}

// Writes to a pipe whose reader may have gone (a program that ends before it
// reads its answers, such as --help): the write then fails with EPIPE, and
// the SIGPIPE it raises is kept from this thread and taken back, so that it
// can never end the test program, whatever the rest of the process does
// with the signal.
ssize_t write_without_sigpipe(int fd, const char* data, std::size_t size) {
    // The old mask is kept so that a caller who had already blocked SIGPIPE finds it still blocked
    // afterwards.
    sigset_t pipe_only, previous;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipe_only, &previous);
    const ssize_t written = ::write(fd, data, size);
    // The blocked signal is now pending on this thread. It has to be consumed before the old mask
    // returns, or it would be delivered at that moment. The zero timeout makes this a check
    // without waiting, repeated only when another signal interrupts it.
    if (written < 0 && errno == EPIPE) {
        const timespec now = {0, 0};
        while (::sigtimedwait(&pipe_only, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return written;
}

}  // namespace

transcript run_program(const std::string& program, const std::string& folder,
                       const std::string& input, bool close_input) {
    return run_command({program}, folder, input, close_input);
}

transcript run_command(const std::vector<std::string>& argv, const std::string& folder,
                       const std::string& input, bool close_input) {
    // These pointers borrow the strings in argv, which outlive the call, and execv wants a null
    // pointer after the last one. Building the array before the fork leaves the child no memory to
    // allocate.
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // Index 0 is the reading end, 1 the writing end. Close-on-exec drops the original descriptors
    // in the new program, while the dup2 copies stay open. Otherwise the child would hold a
    // writing end of its own input and never see it end.
    int in[2], out[2], err[2];
    must(
        ::pipe2(in, O_CLOEXEC) == 0 && ::pipe2(out, O_CLOEXEC) == 0 && ::pipe2(err, O_CLOEXEC) == 0,
        "pipe");
    pid_t pid = ::fork();
    must(pid >= 0, "fork");
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        // The folder is entered first, so a relative program path is resolved from there. A
        // failure here or in execv shows up as status 127; _exit skips the exit handlers and
        // buffered output inherited from the test process.
        if (::chdir(folder.c_str()) != 0) ::_exit(127);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);

    transcript t;
    std::size_t written = 0;
    int to_child = in[1];
    // The non-blocking mode lets a large input go out in pieces: a blocking write could wait on a
    // child that is itself waiting for its output to be read.
    if (close_input || input.empty()) {
        ::close(to_child);
        to_child = -1;
    } else {
        ::fcntl(to_child, F_SETFL, O_NONBLOCK);
    }
    bool out_open = true, err_open = true;
    char buf[65536];
    // Both outputs can reach their end because the parent has closed its own copies of their
    // writing ends.
    while (out_open || err_open) {
        pollfd fds[3];
        int n = 0;
        if (out_open) fds[n++] = {out[0], POLLIN, 0};
        if (err_open) fds[n++] = {err[0], POLLIN, 0};
        if (to_child >= 0) fds[n++] = {to_child, POLLOUT, 0};
        // The limit is 60 seconds without any event, not for the whole run, since each pass starts
        // it again.
        if (::poll(fds, static_cast<nfds_t>(n), 60000) <= 0) break;  // a hung program
        for (int i = 0; i < n; ++i) {
            if (fds[i].revents == 0) continue;
            if (fds[i].fd == to_child) {
                ssize_t w =
                    write_without_sigpipe(to_child, input.data() + written, input.size() - written);
                if (w > 0) written += static_cast<std::size_t>(w);
                // A failed write, such as one to a program that stopped reading, ends the input
                // without failing the run.
                if (w < 0 || written == input.size()) {
                    ::close(to_child);
                    to_child = -1;
                }
                continue;
            }
            ssize_t r = ::read(fds[i].fd, buf, sizeof buf);
            // Zero bytes means that the last writer has closed this stream; the other one may
            // still be open.
            if (r <= 0) {
                (fds[i].fd == out[0] ? out_open : err_open) = false;
                continue;
            }
            (fds[i].fd == out[0] ? t.out : t.err).append(buf, static_cast<std::size_t>(r));
        }
    }
    // Still open when the outputs ended before all the input was taken.
    if (to_child >= 0) ::close(to_child);
    ::close(out[0]);
    ::close(err[0]);
    // A flag still set means the loop was left early, so the child is killed to keep waitpid from
    // waiting on it.
    if (out_open || err_open) ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    t.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return t;
}

std::string describe(const transcript& t) {
    return "status " + std::to_string(t.status) + "\n--- stdout ---\n" + t.out +
           "\n--- stderr ---\n" + t.err + "\n---";
}

::testing::AssertionResult same_transcript(const transcript& got, const transcript& want) {
    if (got == want) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got:\n"
                                         << describe(got) << "\nwanted:\n"
                                         << describe(want);
}

}  // namespace calver::testing
