// calver_plot: a figure of one summary file, or of a whole study folder, drawn
// with PLplot as PNG, SVG or PDF.

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>

#include "plot/figure.hpp"
#include "plot/output_file.hpp"
#include "plot/page_size.hpp"
#include "plot/skill_csv.hpp"
#include "plot/study_aggregate.hpp"
#include "plot/study_csv.hpp"
#include "plot/study_map.hpp"
#include "plot/summary_file.hpp"

namespace {

namespace fs = std::filesystem;
using namespace calver::plot;

constexpr int kBadInput = 2;

constexpr const char* kDescription =
    "Draws the calibration and verification statistics of one record, from its\n"
    "summary file (Vorlik_CalVer_Stats_Summary.txt), or of a whole study folder\n"
    "written by calver_study (from DIR/study_summary.csv): six panels, CRSQ, CVRE,\n"
    "VRSQ, VRRQ, VRE and VCE against the first year of each model, the median as\n"
    "a line with markers over the band from the 5th to the 95th percentile.\n"
    "For a study, per first year of a model the median of the records' medians\n"
    "with their 5th to 95th percentile, and a panel with the share of records\n"
    "whose median VRE and median VCE are above 0 and how many records they are.\n"
    "With --through-time, skill through time (DIR/study_skill_by_year.csv); with\n"
    "--map STAT, a map of the study's records (a study with coordinates).";

constexpr const char* kFooter =
    "\nExamples:\n"
    "  calver_plot record_12/Vorlik_CalVer_Stats_Summary.txt -o record_12.png\n"
    "  calver_plot --study study -o study.pdf\n"
    "\n"
    "The format follows the extension of FIG: .png (1200 x 800 pixels unless\n"
    "--width and --height say otherwise; 1200 x 1000 for a study), .svg (the\n"
    "same size in points, text kept as text) or .pdf (A4 landscape; a study's\n"
    "share panel on a second page). SVG and PDF take --width and --height in\n"
    "cm, mm or in too (--width 17cm --height 11cm). The figure is written whole\n"
    "or not at all.\n"
    "\n"
    "With --verbose, for each panel one line goes to standard output:\n"
    "  panel NAME window X0 X1 Y0 Y1 viewport VX0 VX1 VY0 VY1\n"
    "NAME is the statistic, SHARE (in percent) or COUNT (its records); for skill\n"
    "through time VRE, VCE, VRE_COUNT and VCE_COUNT; for a map MAP (X and Y in\n"
    "degrees of longitude and latitude) and COLORBAR. X0 X1 the range of the year\n"
    "axis, Y0 Y1 that of the value axis; VX0 VX1 VY0 VY1 the panel's frame as\n"
    "fractions of the page width and height, from the left and from the bottom.\n"
    "\n"
    "Exit status: 0 when the figure is written, 2 for a bad argument or input\n"
    "(the message names the file and the line) or a figure that cannot be\n"
    "written.";

extern "C" void on_stop_signal(int number) {
    output_file::remove_pending();
    std::signal(number, SIG_DFL);
    std::raise(number);
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool format_of(const std::string& path, figure_format& format) {
    const std::string extension = lower(fs::path(path).extension().string());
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

// The last name of a folder path, whatever the slashes around it.
std::string folder_name(const std::string& path) {
    fs::path p = fs::absolute(fs::path(path)).lexically_normal();
    if (p.filename().empty()) p = p.parent_path();
    return p.filename().string();
}

// A summary in a study's record folder names its record; any other is named
// as it was given.
std::string summary_title(const std::string& path) {
    const std::string folder =
        folder_name(fs::path(path).parent_path().empty() ? std::string(".")
                                                         : fs::path(path).parent_path().string());
    const std::string prefix = "record_";
    if (folder.size() > prefix.size() && folder.compare(0, prefix.size(), prefix) == 0 &&
        std::all_of(folder.begin() + static_cast<std::ptrdiff_t>(prefix.size()), folder.end(),
                    [](unsigned char c) { return std::isdigit(c) != 0; })) {
        return "Record " + folder.substr(prefix.size());
    }
    return path;
}

// Draws a figure into a temporary file that becomes `output` when it is
// whole; prints the panels' report. Returns the exit status.
template <typename Draw>
int draw_to(const std::string& output, figure_page& page, bool verbose, Draw draw) {
    try {
        output_file file(output);
        page.file = file.temporary();
        std::signal(SIGINT, on_stop_signal);
        std::signal(SIGTERM, on_stop_signal);
        std::signal(SIGHUP, on_stop_signal);
        std::ostringstream report;
        draw(report);
        file.commit();
        if (verbose) std::cout << report.str() << std::flush;
    } catch (const std::runtime_error& e) {
        std::cerr << "calver_plot: " << e.what() << "\n";
        return kBadInput;
    }
    return 0;
}

void show_notes(const std::vector<std::string>& notes) {
    for (const std::string& note : notes)
        std::cerr << "calver_plot: note: " << note << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    std::string summary_path;
    std::string study_folder;
    std::string output;
    std::string title;
    std::string width;
    std::string height;
    bool through_time = false;
    bool verbose = false;
    std::string map_statistic;
    int map_position = 0;
    int map_year = 0;
    std::string quantile = "0.5";

    CLI::App app(kDescription, "calver_plot");
    app.footer(kFooter);
    app.set_version_flag("--version", "calver_plot " CALVER_VERSION, "print the version and exit");
    app.failure_message([](const CLI::App* self, const CLI::Error& e) {
        return "calver_plot: " + CLI::FailureMessage::simple(self, e);
    });
    app.add_option("SUMMARY_FILE", summary_path,
                   "a summary file (Vorlik_CalVer_Stats_Summary.txt)");
    app.add_option("--study", study_folder,
                   "a study folder of calver_study, read from DIR/study_summary.csv")
        ->option_text("DIR");
    app.add_flag("--verbose", verbose,
                 "print each panel's axes and frame on standard output (see below)");
    app.add_flag("--through-time", through_time,
                 "with --study: skill through time from DIR/study_skill_by_year.csv, the share "
                 "of the records with a model in use whose VRE and VCE median and 5th "
                 "percentile are above 0, year by year, and how many records have one");
    auto* map_option =
        app.add_option("--map", map_statistic,
                       "with --study: a map of STAT (CRSQ, CVRE, VRSQ, VRRQ, VRE or VCE) over "
                       "the records' places (a study with coordinates), for each record's "
                       "latest model unless --model or --year say otherwise")
            ->option_text("STAT");
    auto* model_option = app.add_option("--model", map_position,
                                        "with --map: the model at position K of each record")
                             ->option_text("K")
                             ->check(CLI::Range(1, 100))
                             ->needs(map_option);
    app.add_option("--year", map_year,
                   "with --map: the model each record has in use in year Y (the latest first year "
                   "not after Y)")
        ->option_text("Y")
        ->needs(map_option)
        ->excludes(model_option);
    app.add_option("--quantile", quantile, "with --map: 0.05, 0.5 (the default) or 0.95")
        ->option_text("Q")
        ->check(CLI::IsMember({"0.05", "0.5", "0.95"}))
        ->needs(map_option);
    app.add_option("-o,--output", output, "the figure, .png, .svg or .pdf")
        ->required()
        ->option_text("FIG REQUIRED");
    app.add_option("--title", title,
                   "the figure's title (default: \"Record R\" for a summary in a record_R "
                   "folder, else the file's name; \"Study DIR: N records\" for a study)")
        ->option_text("TEXT");
    app.add_option("--width", width,
                   "the page's width: pixels for a PNG (300 to 20000); for SVG and PDF points "
                   "(pt, the default), cm, mm or in, such as 17cm")
        ->option_text("W");
    app.add_option("--height", height, "the page's height, as --width (PNG at least 200 pixels)")
        ->option_text("H");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        return code == 0 ? 0 : kBadInput;
    }

    auto usage = [](const std::string& message) {
        std::cerr << "calver_plot: " << message << " (see --help)\n";
        return kBadInput;
    };
    if (summary_path.empty() == study_folder.empty()) {
        return usage("give either a summary file or --study DIR");
    }
    if (through_time && study_folder.empty()) {
        return usage("--through-time draws a study: give --study DIR");
    }
    if (!map_statistic.empty() && (study_folder.empty() || through_time)) {
        return usage("--map draws a study's records: give --study DIR, without --through-time");
    }
    figure_page page;
    if (!format_of(output, page.format)) {
        return usage("the figure's name must end in .png, .svg or .pdf: " + output);
    }
    if (!device_available(page.format)) {
        std::cerr << "calver_plot: PLplot has no " << device_name(page.format)
                  << " device here (Debian: plplot-driver-cairo for PNG and PDF)\n";
        return kBadInput;
    }

    const bool study = !study_folder.empty();
    // A PDF is A4 landscape unless asked otherwise, the others 1200 wide.
    const bool pdf = page.format == figure_format::pdf;
    int asked_width = 0, asked_height = 0;
    try {
        const bool png = page.format == figure_format::png;
        if (!width.empty())
            asked_width = page_length(width, page.format, "--width", png ? 300 : 144);
        if (!height.empty())
            asked_height = page_length(height, page.format, "--height", png ? 200 : 100);
    } catch (const input_error& e) {
        return usage(e.what());
    }
    auto height_for = [&](bool study_figure) {
        return asked_height != 0 ? asked_height
               : pdf             ? kA4HeightPoints
                                 : default_height(study_figure);
    };
    page.width = asked_width != 0 ? asked_width : pdf ? kA4WidthPoints : 1200;
    page.height = height_for(study);

    if (!map_statistic.empty()) {
        map_content content;
        try {
            map_request request;
            std::string wanted = map_statistic;
            for (char& c : wanted)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            request.statistic = statistic_index(wanted);
            if (request.statistic < 0) {
                return usage("--map wants one of CRSQ, CVRE, VRSQ, VRRQ, VRE, VCE, not " +
                             map_statistic);
            }
            request.quantile = quantile == "0.05" ? 0 : quantile == "0.95" ? 2 : 1;
            std::string model_text = "each record's latest model";
            if (map_position > 0) {
                request.model = map_model::position;
                request.position = map_position;
                model_text = "model " + std::to_string(map_position);
            } else if (app.count("--year") > 0) {
                request.model = map_model::year;
                request.year = map_year;
                model_text = "the model in use in " + std::to_string(map_year);
            }
            const std::string csv = (fs::path(study_folder) / "study_summary.csv").string();
            const study_table table = read_study_csv(csv);
            show_notes(table.notes);
            const study_map map = select_map(table, request, csv);
            for (const map_point& p : map.points)
                content.places.push_back({p.lon, p.lat, p.value, p.p05});
            content.diverging = has_skill_threshold(request.statistic);
            const std::string quantile_text = request.quantile == 1   ? "median"
                                              : request.quantile == 0 ? "5th percentile"
                                                                      : "95th percentile";
            const auto s = static_cast<std::size_t>(request.statistic);
            content.value_label = wanted + ", " + quantile_text;
            content.title = title.empty()
                                ? std::string(calver::app::kStatisticLongNames[s]) + " (" + wanted +
                                      "), " + quantile_text + ", " + model_text + ": " +
                                      std::to_string(map.points.size()) + " of " +
                                      std::to_string(map.records) + " records"
                                : title;
        } catch (const input_error& e) {
            std::cerr << "calver_plot: " << e.what() << "\n";
            return kBadInput;
        }
        page.height = height_for(false);
        return draw_to(output, page, verbose,
                       [&](std::ostream& report) { draw_map(page, content, report); });
    }

    if (through_time) {
        through_time_content content;
        try {
            const std::string csv = (fs::path(study_folder) / "study_skill_by_year.csv").string();
            const skill_table table = read_skill_csv(csv);
            content.years = table.years;
            content.records = table.records;
            for (const char* name : {"VRE", "VCE"}) {
                const auto s = static_cast<std::size_t>(statistic_index(name));
                through_time_content::statistic_shares shares;
                shares.name = name;
                for (std::size_t y = 0; y < table.years.size(); ++y) {
                    const double n = table.records[y];
                    shares.median_share.push_back(n > 0 ? table.statistics[s].median_above[y] / n
                                                        : std::numeric_limits<double>::quiet_NaN());
                    shares.p05_share.push_back(n > 0 ? table.statistics[s].p05_above[y] / n
                                                     : std::numeric_limits<double>::quiet_NaN());
                }
                content.statistics.push_back(std::move(shares));
            }
            content.title =
                title.empty() ? "Skill through time: study " + folder_name(study_folder) : title;
        } catch (const input_error& e) {
            std::cerr << "calver_plot: " << e.what() << "\n";
            return kBadInput;
        }
        page.height = height_for(false);
        return draw_to(output, page, verbose,
                       [&](std::ostream& report) { draw_through_time(page, content, report); });
    }

    figure_content content;
    try {
        if (study) {
            const std::string csv = (fs::path(study_folder) / "study_summary.csv").string();
            study_table table = read_study_csv(csv);
            show_notes(table.notes);
            study_figure figure = aggregate_study(table);
            content.models = std::move(figure.models);
            content.shares =
                share_series{figure.vre_above_zero, figure.vce_above_zero, figure.record_counts};
            content.title = title.empty() ? "Study " + folder_name(study_folder) + ": " +
                                                std::to_string(figure.records) +
                                                (figure.records == 1 ? " record" : " records")
                                          : title;
            content.median_label = "median of the records' medians";
            content.band_label = "5th–95th percentile of the records' medians";
        } else {
            summary_file summary = read_summary_file(summary_path);
            show_notes(summary.notes);
            content.models = std::move(summary.models);
            content.title = title.empty() ? summary_title(summary_path) : title;
            content.median_label = "median over the replicates";
            content.band_label = "5th to 95th percentile";
        }
    } catch (const input_error& e) {
        std::cerr << "calver_plot: " << e.what() << "\n";
        return kBadInput;
    }

    return draw_to(output, page, verbose,
                   [&](std::ostream& report) { draw_figure(page, content, report); });
}
