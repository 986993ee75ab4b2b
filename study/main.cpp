// calver_study: every record of a set of run statistics files in one pass,
// each summarised exactly as calver_summary summarises it, into one folder.

#include <fcntl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

#include "study/plotter.hpp"
#include "study/study_run.hpp"

namespace {

std::atomic<int> g_signal{0};

extern "C" void on_stop_signal(int number) {
    g_signal.store(number);
}

constexpr const char* kDescription =
    "Summarises every record of a set of run statistics files in one pass: for\n"
    "each record the summary file (and, with --tables, the tables) that\n"
    "calver_summary writes for it, byte for byte, in DIR/record_R/, plus\n"
    "DIR/study_summary.csv and DIR/study_status.csv over all records in DIR.";

constexpr const char* kFooter =
    "\nExamples:\n"
    "  calver_study runs.txt -o study              every record, summaries only\n"
    "  calver_study runs.txt -o study --records 1-500,777 --tables\n"
    "  calver_study runs.txt -o study --plots       summaries and their figures\n"
    "  calver_study --collect study                rebuild the CSV files of a folder\n"
    "                                              that several runs filled\n"
    "\n"
    "Run file names in LIST_FILE are relative to the current folder. Records\n"
    "already complete in DIR are skipped, so a stopped study goes on where it\n"
    "stopped. Exit status: 0 when every selected record completed, 1 when some\n"
    "failed (study_status.csv says why), 2 when the study could not run, 130 or\n"
    "143 after SIGINT or SIGTERM.";

}  // namespace

int main(int argc, char** argv) {
    calver::study::study_options options;
    std::string records = "all";
    std::string collect;
    unsigned jobs = std::thread::hardware_concurrency();

    CLI::App app(kDescription, "calver_study");
    app.footer(kFooter);
    app.add_option("LIST_FILE", options.list_file,
                   "the list file: one run statistics file name per line, at most 32");
    app.add_option("-o,--output", options.folder, "DIR, the study folder (created when missing)");
    app.add_option("--records", records,
                   "SPEC: 'all' (every record number in columns 1-6 of the run files) or "
                   "numbers and ranges, such as 1-500,777")
        ->capture_default_str();
    app.add_option("--jobs", jobs, "N workers for the per-record work (default: the cores)")
        ->check(CLI::Range(1u, 1024u));
    app.add_flag("--tables", options.tables,
                 "also write each record's extraction table and six per-statistic tables");
    app.add_flag("--plots", options.plots,
                 "also draw each record's figure (record_R/summary.png) and the study's "
                 "(study.png) with calver_plot, found beside this program");
    app.add_flag("--force", options.force, "redo records that are already complete in DIR");
    app.add_flag("--quiet", options.quiet, "no progress line on standard error");
    app.add_option("--collect", collect,
                   "DIR: only rebuild its two CSV files from what it holds; exit 0 when "
                   "every record in them is ok, else 1");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        int code = app.exit(e);
        return code == 0 ? 0 : 2;
    }

    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGINT, on_stop_signal);
    std::signal(SIGTERM, on_stop_signal);

    if (!collect.empty()) {
        if (!options.list_file.empty() || !options.folder.empty()) {
            std::cerr << "calver_study: --collect takes only the study folder\n";
            return 2;
        }
        return calver::study::collect_study(collect);
    }
    if (options.list_file.empty() || options.folder.empty()) {
        std::cerr << "calver_study: a list file and -o DIR are needed (see --help)\n";
        return 2;
    }
    try {
        options.records = calver::study::parse_record_selection(records);
    } catch (const std::invalid_argument& e) {
        std::cerr << "calver_study: " << e.what() << "\n";
        return 2;
    }
    if (options.plots) {
        auto plotter = calver::study::find_plotter();
        if (!plotter) {
            std::cerr << "calver_study: --plots needs calver_plot beside calver_study, and there "
                         "is none (it is built where PLplot is installed)\n";
            return 2;
        }
        options.plotter = *plotter;
    }
    options.jobs = jobs == 0 ? 1 : jobs;
    options.progress = !options.quiet && ::isatty(STDERR_FILENO) == 1;
    options.stop_signal = &g_signal;
    return calver::study::run_study(options);
}
