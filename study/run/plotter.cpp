/*
 * Locates the calver_plot program and runs it, turning the way it ended into a plot_outcome.
 * run_plotter takes a path of the kind find_plotter returns and blocks until the child has closed
 * its standard error and been waited for. What the child wrote there becomes the message, while
 * its wait status picks between drawn, failed and signalled.
 */
#include "study/run/plotter.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>

#include "study/folder/descriptor.hpp"

extern char** environ;

namespace calver::study {
namespace {

// The regular-file test is needed because a folder that may be searched passes X_OK too.
bool executable(const std::filesystem::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::optional<std::string> find_plotter() {
    std::error_code error;
    // The link names the running executable, so neither the working directory nor PATH matters.
    // For /a/bin/x the candidates are /a/bin/calver_plot, then /a/plot/calver_plot.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    const std::filesystem::path folder = self.parent_path();
    for (const auto& candidate :
         {folder / "calver_plot", folder.parent_path() / "plot" / "calver_plot"}) {
        if (executable(candidate)) return candidate.string();
    }
    return std::nullopt;
}

plot_outcome run_plotter(const std::string& plotter, const std::vector<std::string>& arguments) {
    std::vector<std::string> words{plotter};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // These pointers lead into the strings of `words`, which must not grow or go away before the
    // spawn.
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    int err[2];
    // Close-on-exec keeps the pipe's own ends out of the program started; the copy dup2 puts on
    // standard error does not carry the flag.
    if (::pipe2(err, O_CLOEXEC) != 0)
        return {plot_outcome::end::failed,
                std::string("cannot run calver_plot: ") + std::strerror(errno)};
    const descriptor said_end(err[0]);
    descriptor error_end(err[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, error_end.get(), STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = 0;
    int spawned = ::posix_spawn(&pid, plotter.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    error_end.close();  // so that the read below ends when calver_plot does
    std::string said;
    char chunk[4096];
    for (;;) {
        ssize_t n = ::read(said_end.get(), chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        // Past the cap the text is dropped but the reading goes on, as a child writing to a full
        // pipe would block and never exit. The last chunk may start at 4095 bytes, so at most 8191
        // are kept.
        if (said.size() < 4096) said.append(chunk, static_cast<std::size_t>(n));
    }
    // posix_spawn returns its error number, and on failure there is no child to wait for.
    if (spawned != 0)
        return {plot_outcome::end::failed,
                std::string("cannot run calver_plot: ") + std::strerror(spawned)};
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {plot_outcome::end::drawn, said};
    if (WIFSIGNALED(status)) {
        // A crash is the plotter's failure; any other signal is the job's
        // (a scheduler's, a user's) and leaves the record undone.
        const int number = WTERMSIG(status);
        const bool crashed = number == SIGSEGV || number == SIGABRT || number == SIGBUS ||
                             number == SIGFPE || number == SIGILL || number == SIGSYS ||
                             number == SIGTRAP;
        if (!crashed) return {plot_outcome::end::signalled, {}};
        return {plot_outcome::end::failed,
                "calver_plot crashed (" + std::string(::strsignal(number)) + ")"};
    }
    // The failure text is made one line: "\nbad file\nstopped\n" becomes "bad file stopped".
    while (!said.empty() && (said.back() == '\n' || said.back() == ' '))
        said.pop_back();
    for (char& c : said)
        if (c == '\n') c = ' ';
    said.erase(0, said.find_first_not_of(' '));
    if (said.empty())
        said = "calver_plot failed with status " + std::to_string(WEXITSTATUS(status));
    return {plot_outcome::end::failed, said};
}

}  // namespace calver::study
