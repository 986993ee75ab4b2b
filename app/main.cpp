/*
 * Turns the command line into an exit status, or, with no arguments, hands a context and the
 * storage to run() and maps its outcome to one. An argument ends the program before the dialogue
 * starts: help and version go to standard output, anything else gets a message and the usage on
 * standard error. A run_failure thrown by a phase lands in the handler, which finishes the run and
 * returns the failure status; other exception types are not caught here.
 */
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>
#include <string_view>

#include "app/exit_status.hpp"
#include "app/failures.hpp"
#include "app/hints.hpp"
#include "app/phases.hpp"
#include "textio/run_end.hpp"

namespace {

using namespace calver::app;

constexpr std::string_view kHelp =
    "Usage: calver_summary\n"
    "       calver_summary --help | --version\n"
    "\n"
    "Summarises the calibration and verification statistics of one record of a\n"
    "set of run statistics files: the median, 5th and 95th percentile of each\n"
    "model and statistic (CRSQ, CVRE, VRSQ, VRRQ, VRE, VCE) over 2400 replicates.\n"
    "\n"
    "It takes no arguments and asks two questions on the console:\n"
    "  the list file   a text file naming one run statistics file per line\n"
    "                  (at most 32; names relative to the current folder)\n"
    "  the record      the record number (columns 1-6 of the run files)\n"
    "At the end it waits for RETURN; answers can be piped in:\n"
    "  printf 'runs.txt\\n7\\n\\n' | calver_summary\n"
    "\n"
    "It writes, in fixed columns of 8 characters per value:\n"
    "  runs_out.txt                      the record's lines from every run file\n"
    "                                    (named after the list file, beside it)\n"
    "  TOLK_CalVer_Stats_<STAT>.txt      one table per statistic, in the current\n"
    "                                    folder: a row of model years, then one\n"
    "                                    row per replicate\n"
    "  Vorlik_CalVer_Stats_Summary.txt   one line per model, in the current folder\n"
    "Each run replaces the files of the previous one in the same folder.\n"
    "\n"
    "Exit status: 0 when the summary is written, 255 after a failure, which is\n"
    "shown on standard error; 2 for a bad argument.\n"
    "\n"
    "More: docs/interactive.md in the calver_summary sources.\n";

constexpr std::string_view kUsage =
    "Usage: calver_summary          (asks for the list file and the record)\n"
    "       calver_summary --help | --version\n";

// One write may take only part of the text, so the loop drops what went out and sends the rest: if
// 60 of 100 bytes are taken, the next turn sends 40.
void put(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t n = ::write(fd, text.data(), text.size());
        // Must come before the cast below, which would turn -1 into a huge count.
        if (n <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        std::string_view option = argv[1];
        if (argc == 2 && option == "--help") {
            put(STDOUT_FILENO, kHelp);
            return kExitSuccess;
        }
        if (argc == 2 && option == "--version") {
            put(STDOUT_FILENO, "calver_summary " CALVER_VERSION "\n");
            return kExitSuccess;
        }
        // Names the argument at fault: "--help x" reports x, "x --help" reports x too. argv[2]
        // exists when it is taken, since either option on its own has already returned above.
        const std::string_view unknown =
            option == "--help" || option == "--version" ? argv[2] : option;
        put(STDERR_FILENO,
            program_message(kProgramName, "unknown argument '" + std::string(unknown) + "'"));
        put(STDERR_FILENO, kUsage);
        return kExitBadInput;
    }
    // A closed pipe on standard output must end the run through the failure
    // path, with every file flushed, not kill the program where it stands.
    std::signal(SIGPIPE, SIG_IGN);
    // Fixed storage for the whole run: the driver allocates nothing.
    static run_storage storage;
    // Declared outside the try block so that the handler can still finish the run with it.
    calver::textio::run_context context;
    try {
        run(context, storage);
        return kExitSuccess;
    } catch (const calver::textio::run_failure& failure) {
        calver::textio::finish_failed_run(context, failure, kRunTimeErrorHeader);
        return kExitRunFailed;
    }
}
