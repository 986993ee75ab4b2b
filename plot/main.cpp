// calver_plot: a figure of one summary file, or of a whole study folder, drawn
// with PLplot as PNG, SVG or PDF. Here the command line is read; run() does the
// rest.

#include <CLI/CLI.hpp>
#include <string>

#include "app/command_line.hpp"
#include "app/exit_status.hpp"
#include "plot/plot_run.hpp"
#include "study/folder/folder_layout.hpp"

namespace {

using calver::plot::kProgram;
using calver::plot::plot_options;
using calver::study::kSkillByYearCsv;
using calver::study::kSummaryCsv;

// The study's files by the names calver_study gives them.
std::string description() {
    // The first literal is made a std::string so that + can join the pieces. The file names come
    // from the study's constants, so the help follows them if they change.
    return std::string(
               "Draws the calibration and verification statistics of one record, from its\n"
               "summary file (Vorlik_CalVer_Stats_Summary.txt), or of a whole study folder\n"
               "written by calver_study (from DIR/") +
           kSummaryCsv +
           "): six panels, CRSQ, CVRE,\n"
           "VRSQ, VRRQ, VRE and VCE against the first year of each model, the median as\n"
           "a line with markers over the band from the 5th to the 95th percentile.\n"
           "For a study, per first year of a model the median of the records' medians\n"
           "with their 5th to 95th percentile, and a panel with the share of records\n"
           "whose median VRE and median VCE are above 0 and how many records they are;\n"
           "where the records' nests differ, year by year over the years of\nDIR/" +
           kSkillByYearCsv +
           ", the medians of each record's model in use.\n"
           "With --through-time, skill through time (DIR/" +
           kSkillByYearCsv +
           "); with\n"
           "--map STAT, a map of the study's records (a study with coordinates);\n"
           "with --minus DIR2 as well, the map of the difference of two studies.";
}

// This text repeats facts held elsewhere: the column lists are the headers values_of sets, and the
// panel and projection lines are those the drawing code prints. A change there needs the same
// change here.
constexpr const char* kFooter =
    "\nExamples:\n"
    "  calver_plot record_12/Vorlik_CalVer_Stats_Summary.txt -o record_12.png\n"
    "  calver_plot --study study -o study.pdf\n"
    "  calver_plot --study a --minus b --map VCE -o vce_a_minus_b.png --values d.csv\n"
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
    "degrees of longitude and latitude; a polar map's domain, drawn in polar\n"
    "stereographic projection, as the line after it says: projection MAP NAME\n"
    "central_lon LON) and COLORBAR. X0 X1 the range of the year axis, Y0 Y1 that\n"
    "of the value axis; VX0 VX1 VY0 VY1 the panel's frame as fractions of the\n"
    "page width and height, from the left and from the bottom.\n"
    "\n"
    "With --values FILE.csv, the numbers drawn, one row per point: for a record\n"
    "model,first_year,statistic,median,p05,p95; for skill through time\n"
    "year,statistic,records,median_share,p05_share; for a map\n"
    "record,lon,lat,statistic,quantile,model,first_year,value,p05, and with\n"
    "--minus record,lon,lat,statistic,quantile,value_a,value_b,difference.\n"
    "\n"
    "Exit status: 0 when the figure is written, 2 for a bad argument or input\n"
    "(the message names the file and the line) or a figure that cannot be\n"
    "written.";

}  // namespace

int main(int argc, char** argv) {
    namespace app = calver::app;
    // Declared before the parser, which keeps references to these fields and writes into them
    // during parse(); they must live at least as long as it does.
    plot_options options;
    // The year is parsed into a plain int and handed on only if it was given.
    int map_year = 0;

    CLI::App cli(description(), std::string(kProgram));
    cli.footer(kFooter);
    app::declare_common_options(cli, kProgram);
    // A name without dashes makes this a positional argument. It is not marked as required,
    // because --study is the other way to name an input; the declarations here neither demand one
    // of the two nor forbid both, so run() gets whatever combination was typed.
    cli.add_option("SUMMARY_FILE", options.summary_path,
                   "a summary file (Vorlik_CalVer_Stats_Summary.txt)");
    cli.add_option("--study", options.study_folder,
                   std::string("a study folder of calver_study, read from DIR/") + kSummaryCsv)
        ->option_text("DIR");
    cli.add_flag("--verbose", options.verbose,
                 "print each panel's axes and frame on standard output (see below)");
    // That this goes with --study is said only in the help: no needs() ties the two, so the flag
    // alone passes these declarations.
    cli.add_flag("--through-time", options.through_time,
                 std::string("with --study: skill through time from DIR/") + kSkillByYearCsv +
                     ", the share of the records with a model in use whose VRE and VCE median "
                     "and 5th percentile are above 0, year by year, and how many records have "
                     "one");
    // The pointer is kept because the options below name it in needs(): each of them without --map
    // is a parse error, while --map alone is fine. The parser owns the option, so nothing is freed
    // here.
    auto* map_option =
        cli.add_option("--map", options.map_statistic,
                       "with --study: a map of STAT (CRSQ, CVRE, VRSQ, VRRQ, VRE or VCE) over "
                       "the records' places (a study with coordinates), for each record's "
                       "latest model unless --model or --year say otherwise")
            ->option_text("STAT");
    // Positions count from 1, and the check takes both ends: 1 and 100 pass, 0 and 101 end as
    // parse errors before run() is called.
    auto* model_option = cli.add_option("--model", options.map_position,
                                        "with --map: the model at position K of each record")
                             ->option_text("K")
                             ->check(CLI::Range(1, 100))
                             ->needs(map_option);
    // Position and year are two ways to choose a model, so giving both is refused. The exclusion
    // works in both directions, which is why --model does not repeat it.
    cli.add_option("--year", map_year,
                   "with --map: the model each record has in use in year Y (the latest first year "
                   "not after Y)")
        ->option_text("Y")
        ->needs(map_option)
        ->excludes(model_option);
    // No check() limits the number to the three named here, so 0.3 gets past the parser and
    // reaches run().
    cli.add_option(
           "--quantile", options.quantile,
           "with --map: 0.05, 0.5 (the default) or 0.95, in any decimal spelling such as 0.050")
        ->option_text("Q")
        ->needs(map_option);
    cli.add_option("--minus", options.minus_folder,
                   "with --map: the map of --study minus that of the study folder DIR, over the "
                   "records either holds, on a scale centred on 0")
        ->option_text("DIR")
        ->needs(map_option);
    // Needs no tie to the figure of its own: --output is required, so a command line with --values
    // alone is already refused.
    cli.add_option("--values", options.values_path,
                   "also write the numbers the figure draws to FILE.csv, one row per point "
                   "drawn (only with the figure)")
        ->option_text("FILE.csv");
    // The option text replaces all that the parser would print after the name, its own REQUIRED
    // mark included, so the word is written out here.
    cli.add_option("-o,--output", options.output, "the figure, .png, .svg or .pdf")
        ->required()
        ->option_text("FIG REQUIRED");
    cli.add_option("--title", options.title,
                   "the figure's title (default: \"Record R\" for a summary in a " +
                       std::string(calver::study::kRecordPrefix) +
                       "R folder, else the file's name; \"DIR: skill of N records\" for a study)")
        ->option_text("TEXT");
    // What is allowed depends on the figure's format, 17cm being a length for a PDF but not for a
    // PNG, so no range is checked here; page_length() knows the units and limits.
    cli.add_option("--width", options.width,
                   "the page's width: pixels for a PNG (300 to 20000); for SVG and PDF points "
                   "(pt, the default), cm, mm or in, such as 17cm")
        ->option_text("W");
    cli.add_option("--height", options.height,
                   "the page's height, as --width (PNG at least 200 pixels)")
        ->option_text("H");
    try {
        // Nothing has been read or drawn yet, so a parse that ends here can return at once with no
        // output to clear away.
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help and --version end here as well, as a success.
        return app::exit_status_of_parse(cli, e);
    }

    // The count tells whether the option was given, not the value, so a typed 0 is still a year
    // and an absent option leaves map_year as it was.
    if (cli.count("--year") > 0) options.map_year = map_year;
    // Only a written figure is a success; any other outcome becomes the one failure status.
    return calver::plot::run(options) == calver::plot::run_outcome::written ? app::kExitSuccess
                                                                            : app::kExitBadInput;
}
