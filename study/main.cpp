// calver_study: every record of a set of run statistics files in one pass,
// each summarised exactly as calver_summary summarises it, into one folder.

#include <fcntl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>

#include "app/command_line.hpp"
#include "app/exit_status.hpp"
#include "study/failure.hpp"
#include "study/folder/folder_layout.hpp"
#include "study/run/plotter.hpp"
#include "study/run/study_run.hpp"

namespace {

using calver::app::kExitBadInput;
using calver::app::program_message;

using calver::study::kProgram;

// Zero until SIGINT or SIGTERM arrives, then the number of that signal. It stands at namespace
// scope because a handler gets no argument but the number, and it is atomic because other threads
// may read it while the handler writes.
std::atomic<int> g_signal{0};

// Stores the number and returns: allocating, locking or printing is not allowed inside a handler.
// The work in hand goes on until something reads g_signal through options.stop_signal. A second
// signal replaces the number of the first.
extern "C" void on_stop_signal(int number) {
    g_signal.store(number);
}

constexpr const char* kDescription =
    "Summarises every record of a set of run statistics files in one pass: for\n"
    "each record the summary file (and, with --tables, the tables) that\n"
    "calver_summary writes for it, byte for byte, in DIR/record_R/, plus\n"
    "DIR/study_summary.csv, DIR/study_status.csv, DIR/study_skill_by_year.csv and\n"
    "DIR/study.nc (CF-1.8 netCDF) over all records in DIR.";

// The exit statuses told here are what scripts rely on. run() returns them from the report or the
// failure, so a change of status there needs a change of this text.
constexpr const char* kFooter =
    "\nExamples:\n"
    "  calver_study runs.txt -o study              every record, summaries only\n"
    "  calver_study runs.txt -o study --records 1-500,777 --tables\n"
    "  calver_study runs.txt -o study --plots       summaries and their figures\n"
    "  calver_study runs.txt -o study --coords grid.txt --years 1000:2000\n"
    "  calver_study runs.txt -o study --coords grid.txt --regions boxes.txt \\\n"
    "               --skill-threshold 0.2\n"
    "  calver_study --index runs.txt -o study      index the run files once, before the\n"
    "                                              tasks of a cluster job each run one\n"
    "                                              range of --records\n"
    "  calver_study --collect study                rebuild the study files of a folder\n"
    "                                              that several runs filled\n"
    "\n"
    "Run file names in LIST_FILE are relative to the current folder. DIR keeps\n"
    "a record of its inputs (study.json, with a hash of each run file's whole\n"
    "content); a later run whose run files differ is refused unless --force, and\n"
    "so is one whose run file changes while it is read. Records already complete\n"
    "in DIR are skipped, so a stopped study goes on where it stopped. A range in\n"
    "--records takes the records of the study that fall in it; a number named\n"
    "alone must be there. Every run ends with one line on standard error that\n"
    "counts the records, or names what stopped it.\n"
    "\n"
    "Exit status: 0 when every selected record completed (with --collect: every\n"
    "record the run files hold), 1 when some failed or, with --collect, are\n"
    "missing (study_status.csv says which and why), 2 when the study could not\n"
    "run, DIR is not a study, a run file changed, or the system failed it (a\n"
    "full disk, an I/O error, a figure that could not be drawn, study.nc that\n"
    "could not be written: records complete before are kept, and the same\n"
    "command goes on later), 130 or 143 after SIGINT or SIGTERM (the records in\n"
    "hand are finished first).";

// The command as a shell would take it back, for the history of study.nc.
std::string command_line(int argc, char** argv) {
    // Words are joined by one blank, and each is quoted on its own, so a shell splits the line
    // back into the same arguments.
    std::string line;
    for (int i = 0; i < argc; ++i) {
        std::string word = argv[i];
        if (i > 0) line += ' ';
        // Words made only of characters that no shell treats specially stay bare, as in --records
        // 1-500,777. An empty word must be quoted, or it would vanish from the line and shift the
        // arguments after it.
        if (!word.empty() &&
            word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTU"
                                   "VWXYZ0123456789-_./:,=+%@") == std::string::npos) {
            line += word;
            continue;
        }
        line += '\'';
        // Nothing can be escaped inside single quotes, so a quote in the word closes the string,
        // adds an escaped quote and opens it again: it's becomes 'it'\''s'.
        for (char c : word)
            line += c == '\'' ? std::string("'\\''") : std::string(1, c);
        line += '\'';
    }
    return line;
}

// What the command line gives beside the options themselves, as typed.
struct typed_words {
    // Also the mark of an option not given: complete_options compares with "all" to refuse
    // --records beside --collect or --index, so typing --records all there passes as if it were
    // left out.
    std::string records = "all";
    // A folder name here switches complete_options and run() to collecting; empty means a study or
    // an index.
    std::string collect;
    std::string years;
    // Kept as text so that empty can mean not given, which a number could not tell from a typed
    // threshold of 0.
    std::string threshold;
    // The library may answer 0 when it cannot tell the number of cores; complete_options turns
    // that into one worker.
    unsigned jobs = std::thread::hardware_concurrency();
};

// Binds each option to a field of `options` or `typed` by reference, so both must outlive the
// parse. Only single values are checked here; which options go together is settled afterwards in
// complete_options.
void declare_options(CLI::App& app, calver::study::study_options& options, typed_words& typed) {
    std::string& records = typed.records;
    std::string& collect = typed.collect;
    std::string& years = typed.years;
    unsigned& jobs = typed.jobs;
    app.footer(kFooter);
    calver::app::declare_common_options(app, kProgram);
    // Not marked as required, since --collect works without a list file or -o; complete_options
    // asks for both in the other modes.
    app.add_option("LIST_FILE", options.list_file,
                   "the list file: one run statistics file name per line, at most 32");
    app.add_option("-o,--output", options.folder, "DIR, the study folder (created when missing)");
    app.add_option("--records", records,
                   "SPEC: 'all' (every record number in columns 1-6 of the run files) or "
                   "numbers and ranges from 1 to 999999, such as 1-500,777; a range takes "
                   "the records the run files hold in it")
        ->capture_default_str();
    // The range is checked for a typed value only, so --jobs 0 is refused here while a default of
    // 0 gets through to complete_options.
    app.add_option("--jobs", jobs, "N workers for the per-record work (default: the cores)")
        ->check(CLI::Range(1u, 1024u));
    app.add_flag("--tables", options.tables,
                 "also write each record's extraction table and six per-statistic tables");
    app.add_flag("--plots", options.plots,
                 "also draw each record's figure (record_R/summary.png) and the study's "
                 "(study.png) with calver_plot, found beside this program");
    app.add_flag("--force", options.force,
                 "redo records that are already complete in DIR; with run files that "
                 "differ from those DIR was made from, redo the whole study from them");
    app.add_flag("--quiet", options.quiet,
                 "no progress line on standard error (the closing line stays)");
    app.add_option("--coords", options.coordinates_file,
                   "FILE: the longitude and latitude of every record, as lines 'record lon lat' "
                   "or bare 'lon lat' lines numbered from 1 (blanks, tabs or commas between, an "
                   "optional header line); kept with the study, so later runs and --collect use "
                   "them");
    app.add_option("--years", years,
                   "FIRST:LAST: the years of the skill through time in study.nc and "
                   "study_skill_by_year.csv (default: from the earliest to the latest first "
                   "year of a model); kept with the study");
    app.add_option("--regions", options.regions_file,
                   "FILE: regions to tell skill through time for besides all (and north and "
                   "south where the study spans the equator), lines 'name lon_min lon_max "
                   "lat_min lat_max' ('#' comments; lon_min > lon_max crosses the antimeridian); "
                   "needs coordinates; kept with the study");
    app.add_option("--skill-threshold", typed.threshold,
                   "X: a median or 5th percentile above X counts as skill in "
                   "study_skill_by_year.csv and study.nc (default 0); kept with the study");
    app.add_flag("--index", options.index_only,
                 "only index the run files of LIST_FILE into DIR (where each record's lines "
                 "stand in them), so that the runs of a cluster job with --records read only "
                 "their own records' lines");
    app.add_flag("--verify-inputs", options.verify_inputs,
                 "read every run file whole and compare it with the hash DIR keeps of it, for a "
                 "change that kept the file's size and time");
    app.add_option("--collect", collect,
                   "DIR: only rebuild its study files from what it holds; exit 0 when "
                   "every record the run files hold is ok, 1 when any failed or is missing, "
                   "2 when DIR is not a study");
}

// Regions are boxes of longitude and latitude: they need the records' places,
// given now or kept by the folder. A folder that is not there is left to the
// collect to tell.
void check_regions_have_places(const calver::study::study_options& options, bool collect) {
    namespace fs = std::filesystem;
    // Nothing to check without regions, or when --coords comes with this same command. A regions
    // file that gave no region asks for no places either.
    if (!options.regions || options.regions->empty() || !options.coordinates_file.empty()) return;
    // The overloads that take an error code answer false when the folder cannot be looked at,
    // where the others would throw an exception that is no refusal.
    std::error_code error;
    const fs::path folder = options.folder;
    if (collect && !fs::is_directory(folder, error)) return;
    // Coordinates kept by an earlier run are enough, so --regions can be added to an existing
    // study without typing --coords again.
    if (fs::exists(folder / calver::study::kCoordinatesName, error)) return;
    throw calver::study::refused("--regions needs --coords FILE: " + options.folder +
                                 " keeps no coordinates of its records");
}

// Completes `options` from the words typed; throws a refusal when they do not
// go together or do not read.
void complete_options(calver::study::study_options& options, const typed_words& typed) {
    using calver::study::refused;
    // Years, threshold and regions are read before the modes part, because a collect takes them as
    // well as a full run. A value that does not read is therefore told before any complaint about
    // options that do not go together.
    if (!typed.years.empty()) options.years = calver::study::parse_year_range(typed.years);
    if (!typed.threshold.empty())
        options.threshold = calver::study::parse_threshold(typed.threshold, "--skill-threshold");
    if (!options.regions_file.empty())
        options.regions = calver::study::read_regions(options.regions_file);
    // Collecting rebuilds from what the folder holds, so options that choose inputs or per-record
    // work are refused rather than silently ignored. This branch returns early and leaves the
    // record selection, the plotter and the number of jobs unset.
    if (!typed.collect.empty()) {
        if (!options.list_file.empty() || !options.folder.empty() || options.tables ||
            options.plots || options.force || options.verify_inputs || typed.records != "all") {
            throw refused(
                "--collect takes the study folder, and only --coords, --years, --regions and "
                "--skill-threshold beside it");
        }
        // Must come before the check below, which looks for kept coordinates in options.folder.
        options.folder = typed.collect;
        check_regions_have_places(options, true);
        return;
    }
    if (options.list_file.empty() || options.folder.empty()) {
        throw refused("a list file and -o DIR are needed (see --help)");
    }
    // An index covers the whole run files and makes no results, so a selection of records or an
    // option that shapes results has no meaning here. Refusing comes before the regions check, so
    // --index with --regions gets this message and not one about coordinates.
    if (options.index_only && (options.tables || options.plots || typed.records != "all" ||
                               !options.coordinates_file.empty() || options.years ||
                               options.regions || options.threshold)) {
        throw refused("--index takes the list file and -o DIR, and only --force beside them");
    }
    check_regions_have_places(options, false);
    options.records = calver::study::record_selection::parse(typed.records);
    // Looked for before the study starts, so a missing calver_plot is refused at once and not
    // after records have been worked through.
    if (options.plots) {
        auto plotter = calver::study::find_plotter();
        if (!plotter) {
            throw refused(
                "--plots needs calver_plot beside calver_study, and there is none (it "
                "is built where PLplot is installed)");
        }
        options.plotter = *plotter;
    }
    // At least one worker, whatever the default came to: 0 becomes 1, 8 stays 8.
    options.jobs = typed.jobs == 0 ? 1 : typed.jobs;
    // Progress is meant for someone watching; when standard error goes to a file or a pipe it is
    // off even without --quiet.
    options.progress = !options.quiet && ::isatty(STDERR_FILENO) == 1;
    // Hands over the address, not the value, so a signal that arrives later is seen. The variable
    // lives as long as the program, so the pointer stays valid.
    options.stop_signal = &g_signal;
}

// The study, the index or the collect asked for, and its closing line; a failure of
// either is told here, once, with its status.
int run(calver::study::study_options& options, const typed_words& typed) {
    // complete_options stands inside the try so that a refused command line ends with the same
    // kind of line and status as a study that failed while running.
    try {
        complete_options(options, typed);
        // Collect is tested first and a full run is what remains. Each of the three gives a report
        // with the closing line and the exit status, so all of them end in the same two
        // statements.
        const calver::study::study_report report =
            !typed.collect.empty() ? calver::study::collect_study(options)
            : options.index_only   ? calver::study::index_study(options)
                                   : calver::study::run_study(options);
        // Printed whatever --quiet says, since that option silences progress only.
        std::cerr << program_message(kProgram, report.line);
        return report.status;
    } catch (const calver::study::study_failure& failure) {
        // This kind of failure carries its own status, so it is caught ahead of the general
        // handler below, which has one status for everything.
        std::cerr << program_message(kProgram, failure.what());
        return failure.status();
    } catch (const std::exception& e) {
        // Beneath the study (memory, say): the environment's, not the data's.
        std::cerr << program_message(kProgram, e.what());
        return kExitBadInput;
    }
}

}  // namespace

// Parses first, then sets the signals, then runs. The options live here for the whole program,
// because the parser writes into them and run() goes on using them.
int main(int argc, char** argv) {
    calver::study::study_options options;
    typed_words typed;
    CLI::App app(kDescription, std::string(kProgram));
    declare_options(app, options, typed);
    try {
        // CLI11 also throws for --help, so not every exception here is an error;
        // exit_status_of_parse sorts them out and gives the status.
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return calver::app::exit_status_of_parse(app, e);
    }

    // With the default action, writing to a pipe whose reader has gone would kill the process in
    // the middle of a record; ignored, the write fails with EPIPE instead.
    std::signal(SIGPIPE, SIG_IGN);
    // Set before run() starts any work, so a stop asked for during the study is noted and does not
    // end the process on the spot. Until here an interrupt has its default effect.
    std::signal(SIGINT, on_stop_signal);
    std::signal(SIGTERM, on_stop_signal);

    options.command = command_line(argc, argv);
    return run(options, typed);
}
