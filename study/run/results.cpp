/*
 * Prepares what the study files need from the options and the folder, and has the figures drawn.
 * The coordinates are settled first, by check_coordinates; the caller hands the table on to
 * settings_for, which joins it with the years, regions and threshold. The resulting settings then
 * decide which figures draw_study_figures asks for.
 */
#include "study/run/results.hpp"

#include <filesystem>
#include <utility>

#include "study/failure.hpp"
#include "study/folder/folder_layout.hpp"
#include "study/outputs/kept_settings.hpp"
#include "study/run/messages.hpp"
#include "study/run/plotter.hpp"

namespace calver::study {

// Without a given table the one kept in the folder is read, and with neither the result is empty:
// no table and nothing missing. Records without a place are only reported in the result here, so
// refusing them is left to the caller.
coordinates_check check_coordinates(const study_options& options,
                                    std::optional<coordinate_table> given,
                                    const std::set<std::int32_t>& completed) {
    std::string name = options.coordinates_file;
    if (!given) {
        name = options.folder + "/" + kCoordinatesName;
        std::error_code error;
        if (!std::filesystem::exists(name, error)) return {};
        given = read_coordinates(name);
    }
    std::string without =
        records_without_coordinates(*given, {completed.begin(), completed.end()}, name);
    if (!without.empty()) {
        // Blank columns 1-6 read as 0: a blank line in a run file makes record 0.
        if (completed.count(0) != 0 && given->find(0) == given->end())
            without += " (record 0 is what columns 1-6 read as when they are blank)";
        // The hint is for a kept table only; a user who gave a file already knows the option.
        if (options.coordinates_file.empty()) without += "; give them with --coords FILE";
    }
    return {std::move(given), without};
}

study_settings settings_for(const study_options& options, const study_dir& dir,
                            std::optional<coordinate_table> coordinates) {
    study_settings settings;
    settings.coordinates = std::move(coordinates);
    // True as soon as one of the four was given on this run; values merely read back from the
    // folder do not set it.
    settings.keep = !options.coordinates_file.empty() || options.years.has_value() ||
                    options.regions.has_value() || options.threshold.has_value();
    settings.years = options.years ? options.years : kept_years(dir);
    settings.regions = options.regions ? options.regions : kept_regions(dir);
    settings.threshold = options.threshold ? options.threshold : kept_threshold(dir);
    // An empty list of regions needs no places and passes without coordinates.
    if (settings.regions && !settings.regions->empty() && !settings.coordinates) {
        throw refused("the regions of " +
                      (options.regions_file.empty() ? dir.path() + "/" + kRegionsName
                                                    : options.regions_file) +
                      " need the records' places: give them with --coords FILE");
    }
    return settings;
}

bool draw_study_figures(const study_options& options, const study_dir& dir,
                        const study_settings& settings) {
    const std::string& path = dir.path();
    std::vector<std::pair<std::string, std::vector<std::string>>> figures = {
        {"the study figure", {"--study", path, "-o", path + "/" + kStudyFigure}},
        {"the figure of skill through time",
         {"--study", path, "--through-time", "-o", path + "/" + kThroughTimeFigure}}};
    if (settings.coordinates) {
        figures.push_back(
            {"the map of VCE", {"--study", path, "--map", "VCE", "-o", path + "/" + kMapFigure}});
    }
    bool drawn = true;
    // A figure that fails does not stop the ones after it; one failure is enough for the result to
    // be false.
    for (const auto& [what, arguments] : figures) {
        plot_outcome plot = run_plotter(options.plotter, arguments);
        if (plot.how == plot_outcome::end::drawn) {
            relay_plotter_notes(plot.message);
            continue;
        }
        // The message is empty when a signal that is not a crash ended the plotter, hence the text
        // of its own.
        print_message(
            what + ": " +
            (plot.message.empty() ? std::string("calver_plot was stopped") : plot.message));
        drawn = false;
    }
    return drawn;
}

}  // namespace calver::study
