// Fuzzes a whole run of the program on a fuzzed run file. The run ends the
// process (normal stop or failure), so the built program runs as a child in a
// folder of its own: the list file names one run file holding the fuzz input,
// and the console answers are the list file, record 7 and the pause's line.
// The run must end with status 0, or with 255 and exactly the three "? " lines
// of a failure on standard error, after at most one hint line; a signal, a
// sanitizer report or a hang is a finding.
//
// A header line starting with REPEAT makes the harness repeat the lines after
// it 2400 times, so that small inputs also reach the percentile summary, which
// reads 2400 replicate rows.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#ifndef CALVER_SUMMARY_EXE
#error "CALVER_SUMMARY_EXE must name the program to run"
#endif

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kAnswers = "runs.txt\n7\n\n";
constexpr std::string_view kListFile = "run_7.txt\n";
constexpr std::string_view kRepeatMarker = "REPEAT";
constexpr int kReplicates = 2400;
constexpr std::size_t kMaxRepeatedBody = 512;  // keeps a repeated file near 1 MB
constexpr int kTimeoutSeconds = 10;

fs::path g_folder;

void write_file(const fs::path& path, std::string_view contents) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

std::string read_file(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The run file: the input as it is, or with its body repeated (see above).
std::string run_file_contents(std::string_view input) {
    if (input.substr(0, kRepeatMarker.size()) != kRepeatMarker) return std::string(input);
    std::size_t header_end = input.find('\n');
    if (header_end == std::string_view::npos) return std::string(input);
    std::string_view body = input.substr(header_end + 1);
    if (body.empty() || body.size() > kMaxRepeatedBody) return std::string(input);
    std::string contents(input.substr(0, header_end + 1));
    for (int i = 0; i < kReplicates; ++i) {
        contents.append(body);
        if (body.back() != '\n') contents.push_back('\n');
    }
    return contents;
}

[[noreturn]] void report(const char* finding, const std::string& child_errors) {
    std::fprintf(stderr, "run finding: %s\n--- standard error of the run ---\n%s\n", finding,
                 child_errors.c_str());
    std::abort();
}

// Starts the program in the folder with its console on files there; returns
// its wait status, or kills it and reports a hang after the timeout.
int run_program() {
    pid_t pid = ::fork();
    if (pid < 0) report("fork failed", "");
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        if (::chdir(g_folder.c_str()) != 0) ::_exit(127);
        int in = ::open("answers.txt", O_RDONLY);
        int out = ::open("/dev/null", O_WRONLY);
        int err = ::open("errors.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0) ::_exit(127);
        ::dup2(in, STDIN_FILENO);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        ::execl(CALVER_SUMMARY_EXE, CALVER_SUMMARY_EXE, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    timespec pause{0, 1000000};  // 1 ms between polls
    for (long waited_ms = 0; waited_ms < kTimeoutSeconds * 1000L; ++waited_ms) {
        int status = 0;
        pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) return status;
        if (done < 0) report("waitpid failed", "");
        ::nanosleep(&pause, nullptr);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    report("the run did not end within the timeout", read_file(g_folder / "errors.txt"));
}

// The failure path writes exactly three lines, each starting with "? ", after
// the hint line that names the cause where the program knows it.
bool is_failure_report(std::string_view errors) {
    constexpr std::string_view kHint = "calver_summary: ";
    if (errors.substr(0, kHint.size()) == kHint) {
        std::size_t end = errors.find('\n');
        if (end == std::string_view::npos) return false;
        errors.remove_prefix(end + 1);
    }
    int lines = 0;
    while (!errors.empty()) {
        std::size_t end = errors.find('\n');
        if (end == std::string_view::npos) return false;  // an unended line
        if (errors.substr(0, 2) != "? ") return false;
        errors.remove_prefix(end + 1);
        ++lines;
    }
    return lines == 3;
}

void remove_folder() {
    fs::remove_all(g_folder);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_folder = fs::temp_directory_path() / ("calver_fuzz_run." + std::to_string(::getpid()));
    fs::create_directories(g_folder);
    std::atexit(remove_folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A fresh folder each time: tables left by an earlier run would otherwise
    // feed this one (a table opened and not written keeps its old contents).
    for (const auto& entry : fs::directory_iterator(g_folder))
        fs::remove_all(entry.path());
    write_file(g_folder / "answers.txt", kAnswers);
    write_file(g_folder / "runs.txt", kListFile);
    write_file(g_folder / "run_7.txt",
               run_file_contents(std::string_view(reinterpret_cast<const char*>(data), size)));

    int status = run_program();
    std::string errors = read_file(g_folder / "errors.txt");
    if (WIFSIGNALED(status)) report("the run ended by a signal", errors);
    int code = WEXITSTATUS(status);
    if (code == 0) {
        if (!errors.empty()) report("a run that stopped normally wrote to standard error", errors);
    } else if (code == 255) {
        if (!is_failure_report(errors))
            report("a failed run did not write three \"? \" lines", errors);
    } else {
        report("the run ended with a status other than 0 or 255", errors);
    }
    return 0;
}
