/*
 * Takes one set of options through to a finished figure. run() checks the options, picks the kind
 * of figure and its page, reads the input into a variant and draws it, so wrong arguments are
 * refused before a file is read and the output is begun only once the input is complete. The
 * variant's type then selects the drawing and values functions through std::visit. Output goes to
 * temporary files that are committed at the end, and the signal handler removes pending ones. Each
 * step reports trouble by throwing plot_failure, which run() turns into a message on standard
 * error and a refused outcome.
 */
#include "plot/plot_run.hpp"

#include <algorithm>
#include <cctype>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <variant>
#include <vector>

#include "app/exit_status.hpp"
#include "plot/figure.hpp"
#include "plot/figure_values.hpp"
#include "plot/output_file.hpp"
#include "plot/page_size.hpp"
#include "plot/plot_failure.hpp"
#include "plot/quantile_text.hpp"
#include "plot/skill_csv.hpp"
#include "plot/study_aggregate.hpp"
#include "plot/study_content.hpp"
#include "plot/study_csv.hpp"
#include "plot/study_map.hpp"
#include "plot/study_places.hpp"
#include "plot/summary_file.hpp"
#include "study/folder/folder_layout.hpp"

namespace calver::plot {
namespace {

namespace fs = std::filesystem;

// A refusal of the command line, which points at the help.
plot_failure usage(const std::string& message) {
    return refused(message + " (see --help)");
}

// The four figures the program draws; the options decide which.
enum class figure_kind { summary, study, through_time, map };

// The map and through-time options come with a study folder too, so they are tested before it.
// check_arguments must have run first, since it rules out their being given together.
figure_kind kind_of(const plot_options& options) {
    if (!options.map_statistic.empty()) return figure_kind::map;
    if (options.through_time) return figure_kind::through_time;
    return options.study_folder.empty() ? figure_kind::summary : figure_kind::study;
}

using figure_input = std::variant<figure_content, study_content, through_time_content, map_content>;

// Restoring the default action and raising the signal again makes the program end by that signal,
// so its parent sees an interruption and not an ordinary exit.
extern "C" void on_stop_signal(int number) {
    output_file::remove_pending();
    std::signal(number, SIG_DFL);
    std::raise(number);
}

void show_notes(const std::vector<std::string>& notes) {
    for (const std::string& note : notes)
        std::cerr << app::program_message(kProgram, "note: " + note);
}

// --- The arguments and the page ---

// The options that only make sense together.
void check_arguments(const plot_options& options) {
    const bool study = !options.study_folder.empty();
    // Both sides are equal exactly when one of the two is given. With neither, empty() is true and
    // study is false; with both, it is the other way round; either way they differ and are
    // refused.
    if (options.summary_path.empty() != study) {
        throw usage("give either a summary file or --study DIR");
    }
    if (options.through_time && !study) {
        throw usage("--through-time draws a study: give --study DIR");
    }
    if (!options.map_statistic.empty() && (!study || options.through_time)) {
        throw usage("--map draws a study's records: give --study DIR, without --through-time");
    }
    if (!options.minus_folder.empty() && options.map_statistic.empty()) {
        throw usage("--minus draws the difference of two studies' maps: give --map STAT");
    }
    // Compared as normalised absolute paths, so "a.svg" and "out/../a.svg" count as the same, and
    // neither file needs to exist yet. One output would otherwise replace the other.
    if (!options.values_path.empty() && fs::absolute(options.values_path).lexically_normal() ==
                                            fs::absolute(options.output).lexically_normal()) {
        throw usage("--values and -o name the same file: " + options.values_path);
    }
}

enum class letter_case { lower, upper };

std::string in_case(std::string text, letter_case to) {
    // The lambda takes unsigned char because toupper and tolower are undefined for negative
    // values, which a plain char above 127 can be.
    std::transform(text.begin(), text.end(), text.begin(), [to](unsigned char c) {
        return static_cast<char>(to == letter_case::upper ? std::toupper(c) : std::tolower(c));
    });
    return text;
}

// Sets `format` only when it returns true. The last extension decides, in any case: "a.svg.PNG" is
// a PNG.
bool format_of(const std::string& path, figure_format& format) {
    const std::string extension = in_case(fs::path(path).extension().string(), letter_case::lower);
    if (extension == ".png") {
        format = figure_format::png;
    } else if (extension == ".svg") {
        format = figure_format::svg;
    } else if (extension == ".pdf") {
        format = figure_format::pdf;
    } else {
        return false;
    }
    return true;
}

// The page of the figure: its format from the output's name, a device of
// PLplot's to draw it, and its size. A PDF is A4 landscape unless asked
// otherwise, the others 1200 wide and as high as the figure needs.
figure_page page_for(const plot_options& options, figure_kind kind) {
    figure_page page;
    if (!format_of(options.output, page.format)) {
        throw usage("the figure's name must end in .png, .svg or .pdf: " + options.output);
    }
    // Tested here so that a missing driver is reported before any input is read, and with a hint
    // at the package to install.
    if (!device_available(page.format)) {
        throw plot_failure(plot_failure_cause::system,
                           std::string("PLplot has no ") + device_name(page.format) +
                               " device here (Debian: plplot-driver-cairo for PNG and PDF)");
    }
    const bool png = page.format == figure_format::png;
    const bool pdf = page.format == figure_format::pdf;
    // 0 stands for "not given" from here to the defaults below.
    int width = 0, height = 0;
    try {
        if (!options.width.empty())
            width = page_length(options.width, page.format, "--width", png ? 300 : 144);
        if (!options.height.empty())
            height = page_length(options.height, page.format, "--height", png ? 200 : 100);
    } catch (const plot_failure& e) {
        // Thrown again through usage() so that the message also points at the help.
        throw usage(e.what());
    }
    // Each length falls back on its own: a PDF given only a width still has the A4 height.
    page.width = width != 0 ? width : pdf ? kA4WidthPoints : 1200;
    page.height = height != 0 ? height
                  : pdf       ? kA4HeightPoints
                              : default_height(kind == figure_kind::study);
    return page;
}

// --- The inputs ---

std::string study_file(const plot_options& options, const char* name) {
    return (fs::path(options.study_folder) / name).string();
}

// The last name of a folder path, whatever the slashes around it.
std::string folder_name(const std::string& path) {
    // "runs/north/" normalises to a path with an empty last name, so its parent supplies "north".
    // Made absolute first, "." yields the name of the current folder.
    fs::path p = fs::absolute(fs::path(path)).lexically_normal();
    if (p.filename().empty()) p = p.parent_path();
    return p.filename().string();
}

// A summary in a study's record folder names its record; any other is named
// as it was given.
std::string summary_title(const std::string& path) {
    // A bare file name has no parent path; "." then stands for the current folder, so a summary
    // named from inside its record folder still gets the record's title.
    const std::string folder =
        folder_name(fs::path(path).parent_path().empty() ? std::string(".")
                                                         : fs::path(path).parent_path().string());
    const std::string_view prefix = study::kRecordPrefix;
    // The name must be longer than the prefix, because all_of is true for an empty range and the
    // bare prefix would otherwise pass. The prefix followed by 12 gives "Record 12".
    if (folder.size() > prefix.size() && folder.compare(0, prefix.size(), prefix) == 0 &&
        std::all_of(folder.begin() + static_cast<std::ptrdiff_t>(prefix.size()), folder.end(),
                    [](unsigned char c) { return std::isdigit(c) != 0; })) {
        return "Record " + folder.substr(prefix.size());
    }
    return path;
}

figure_content read_summary_figure(const plot_options& options) {
    summary_file summary = read_summary_file(options.summary_path);
    show_notes(summary.notes);
    // The models are moved, not copied, as the summary is not used again.
    figure_content content;
    content.models = std::move(summary.models);
    content.title = options.title.empty() ? summary_title(options.summary_path) : options.title;
    content.median_label = "median over the replicates";
    content.band_label = "5th to 95th percentile";
    return content;
}

// Records that share their nests are drawn per first year of a model; where
// the nests vary from place to place, year by year.
study_content read_study_figure(const plot_options& options) {
    const study_table table = read_study_csv(study_file(options, study::kSummaryCsv));
    show_notes(table.notes);
    // The by-year skill file is read only when the nests differ, so a study whose records share
    // them can be drawn without it.
    study_content content =
        records_share_nests(table)
            ? study_by_first_year(table)
            : study_year_by_year(table,
                                 read_skill_csv(study_file(options, study::kSkillByYearCsv)));
    const int records = content.records;
    // A folder "north" with 3 records drawn year by year gives "north: skill of 3 records, year by
    // year". A title from the options replaces all of it.
    content.panels.title = options.title.empty()
                               ? folder_name(options.study_folder) + ": skill of " +
                                     std::to_string(records) +
                                     (records == 1 ? " record" : " records") +
                                     (content.panels.year_by_year ? ", year by year" : "")
                               : options.title;
    return content;
}

// The share of the year's records with a model in use whose median, and whose
// 5th percentile, of `statistic` is above 0; NaN for a year without records.
through_time_content::statistic_shares shares_of(const skill_table& table, int statistic) {
    const skill_counts& counts = table.statistics[static_cast<std::size_t>(statistic)];
    through_time_content::statistic_shares shares;
    shares.statistic = statistic;
    shares.median_share = table.record_shares(counts.median_above);
    shares.p05_share = table.record_shares(counts.p05_above);
    return shares;
}

through_time_content read_through_time(const plot_options& options) {
    const skill_table table = read_skill_csv(study_file(options, study::kSkillByYearCsv));
    through_time_content content;
    content.years = table.years;
    content.records = table.records;
    content.threshold = table.threshold;
    // The order here is the order in which the statistics stand in the content.
    for (int statistic : {app::kVre, app::kVce})
        content.statistics.push_back(shares_of(table, statistic));
    content.title = options.title.empty()
                        ? folder_name(options.study_folder) + ": skill through time"
                        : options.title;
    return content;
}

// What --map, --model, --year and --quantile ask for. The statistic's name
// is taken in any case; another name is refused before any file is read.
map_request map_request_for(const plot_options& options) {
    map_request request;
    // The name is raised to upper case before the lookup, which answers an unknown name with a
    // negative index. The message quotes it as it was typed.
    request.statistic = statistic_named(in_case(options.map_statistic, letter_case::upper));
    if (request.statistic < 0) {
        throw usage("--map wants one of " + statistic_names_listed() + ", not " +
                    options.map_statistic);
    }
    const std::optional<int> quantile = quantile_named(options.quantile);
    if (!quantile) {
        throw usage("--quantile wants 0.05, 0.5 or 0.95 (as 0.050 or .5 too), not " +
                    options.quantile);
    }
    request.quantile = *quantile;
    // A position takes precedence over a year, and 0 means that none was asked for. With neither,
    // request.model keeps its initial value.
    if (options.map_position > 0) {
        request.model = map_model::position;
        request.position = options.map_position;
    } else if (options.map_year) {
        request.model = map_model::year;
        request.year = *options.map_year;
    }
    return request;
}

// The latest model leaves the switch and is answered by the last line, so every path returns a
// text.
std::string model_text(const map_request& request) {
    switch (request.model) {
        case map_model::position:
            return "model " + std::to_string(request.position);
        case map_model::year:
            return "the model in use in " + std::to_string(request.year);
        case map_model::latest:
            break;
    }
    return "each record's latest model";
}

std::string quantile_text(int quantile) {
    // The index counts the quantiles upwards: 0 is the 5th percentile, 1 the median, and anything
    // else is taken as the 95th.
    return quantile == 1 ? "median" : quantile == 0 ? "5th percentile" : "95th percentile";
}

// One study's points of the map, its coordinates file's places without a
// value among them.
study_map study_points(const std::string& folder, const map_request& request) {
    // The full path is kept in a variable because select_map takes it as well as the table read
    // from it.
    const std::string csv = (fs::path(folder) / study::kSummaryCsv).string();
    const study_table table = read_study_csv(csv);
    show_notes(table.notes);
    study_map map = select_map(table, request, csv);
    add_places_without_value(
        map, read_study_places((fs::path(folder) / study::kCoordinatesName).string()));
    return map;
}

std::string map_title(const plot_options& options, const map_request& request,
                      const study_map& map) {
    if (!options.title.empty()) return options.title;
    // The index is known not to be negative here, since map_request_for refuses unknown names, so
    // the cast cannot wrap.
    const auto s = static_cast<std::size_t>(request.statistic);
    const std::string name(app::kStatisticNames[s]);
    std::string title = std::string(app::kStatisticLongNames[s]) + " (" + name + "), " +
                        quantile_text(request.quantile) + ", " + model_text(request);
    if (!options.minus_folder.empty()) {
        title += ": study " + folder_name(options.study_folder) + " minus study " +
                 folder_name(options.minus_folder);
    }
    // For a difference the counts are those of the subtracted map, as read_map builds the title
    // after the subtraction.
    return title + ": " + std::to_string(map.with_value) + " of " + std::to_string(map.records) +
           " records";
}

map_content read_map(const plot_options& options) {
    // Worked out before study_points, so a mistyped statistic or quantile is refused without
    // reading a study.
    const map_request request = map_request_for(options);
    const bool minus = !options.minus_folder.empty();
    study_map map = study_points(options.study_folder, request);
    if (minus) {
        // The order matters: the values are --study minus --minus, as the title says. The same
        // request is applied to both studies.
        map = subtract_maps(map, study_points(options.minus_folder, request),
                            folder_name(options.study_folder), folder_name(options.minus_folder));
    }
    map_content content;
    for (const map_point& p : map.points) {
        // The values are matched to the fields of a place by position, so a change to that type's
        // field order must be followed here.
        content.places.push_back({p.record, p.lon, p.lat, p.lon_given, p.value, p.p05, p.model,
                                  p.first_year, p.value_a, p.value_b});
    }
    content.difference = minus;
    // Skill is not marked on a difference, where a value above 0 says only that the first study is
    // higher, not that it has skill. The diverging flag is set in both cases, as 0 divides the
    // values in each.
    content.mark_skill = !minus && has_skill_threshold(request.statistic);
    content.diverging = minus || content.mark_skill;
    const auto s = static_cast<std::size_t>(request.statistic);
    content.statistic = std::string(app::kStatisticNames[s]);
    // The quantile is kept as typed, so ".5" stays ".5"; value_label has it in words.
    content.quantile = options.quantile;
    content.value_label =
        content.statistic + ", " + quantile_text(request.quantile) + (minus ? ", difference" : "");
    content.title = map_title(options, request, map);
    return content;
}

// Reads what the figure shows; its notes go to standard error as they come.
figure_input read_input(const plot_options& options, figure_kind kind) {
    // Each reader returns its own content type, which converts to the matching alternative of the
    // variant.
    if (kind == figure_kind::map) return read_map(options);
    if (kind == figure_kind::through_time) return read_through_time(options);
    if (kind == figure_kind::study) return read_study_figure(options);
    return read_summary_figure(options);
}

// --- The figure ---

void draw_input(const figure_page& page, const figure_content& content, std::ostream& report) {
    draw_figure(page, content, report);
}
void draw_input(const figure_page& page, const study_content& content, std::ostream& report) {
    draw_study_figure(page, content, report);
}
void draw_input(const figure_page& page, const through_time_content& content,
                std::ostream& report) {
    draw_through_time(page, content, report);
}
void draw_input(const figure_page& page, const map_content& content, std::ostream& report) {
    draw_map(page, content, report);
}

// The values' text into a temporary file beside `path`.
std::unique_ptr<output_file> write_values(const std::string& path, const figure_input& input) {
    // The file is returned uncommitted; draw() commits it once the figure has been drawn.
    auto file = std::make_unique<output_file>(path);
    const std::string text =
        std::visit([](const auto& content) { return values_csv(values_of(content)); }, input);
    std::ofstream out(file->temporary(), std::ios::binary | std::ios::trunc);
    out << text;
    // Closed before the test, because buffered text may reach the disk only now, and a full disk
    // would show no earlier.
    out.close();
    if (!out) throw cannot_write("cannot write " + path);
    return file;
}

// Draws the figure into a temporary file that becomes `output` when it is
// whole, so that an interrupted or failed run leaves no partial figure; the
// values, asked for, likewise, and only with the figure. Returns the panels'
// report.
std::string draw(const plot_options& options, figure_page page, const figure_input& input) {
    try {
        output_file file(options.output);
        // Set before anything is written to the temporary files, so a stop while drawing clears
        // them away.
        std::signal(SIGINT, on_stop_signal);
        std::signal(SIGTERM, on_stop_signal);
        std::signal(SIGHUP, on_stop_signal);
        std::unique_ptr<output_file> values;
        // Written before the drawing, so a values file that cannot be written fails the run early.
        if (!options.values_path.empty()) values = write_values(options.values_path, input);
        // `page` was passed by value so that its file can be pointed at the temporary one; PLplot
        // writes there and not to `output`.
        page.file = file.temporary();
        // The report is collected in memory and returned, so it is printed only if the files are
        // in place.
        std::ostringstream report;
        std::visit([&](const auto& content) { draw_input(page, content, report); }, input);
        // The values are committed first. If the figure then cannot be, they are removed again, so
        // values do not stand without their figure.
        if (values) values->commit();
        try {
            file.commit();
        } catch (const plot_failure&) {
            if (values) fs::remove(options.values_path);
            throw;
        }
        return report.str();
    } catch (const plot_failure&) {
        throw;
    } catch (const std::runtime_error& e) {
        // The drawing library's own failures: the figure could not be made.
        throw cannot_write(e.what());
    }
}

}  // namespace

run_outcome run(const plot_options& options) {
    try {
        check_arguments(options);
        const figure_kind kind = kind_of(options);
        const figure_page page = page_for(options, kind);
        const figure_input input = read_input(options, kind);
        const std::string report = draw(options, page, input);
        // The report goes to standard output and messages to standard error, so the report can be
        // piped on by itself.
        if (options.verbose) std::cout << report << std::flush;
    } catch (const plot_failure& e) {
        std::cerr << app::program_message(kProgram, e.what());
        // The outcome is the same for each cause; only the message tells them apart.
        return run_outcome::refused;
    }
    return run_outcome::written;
}

}  // namespace calver::plot
