#pragma once
// One run of calver_plot once its command line is read: the arguments
// checked, the input read and the figure drawn, every refusal said on
// standard error as "calver_plot: ...".

#include <optional>
#include <string>
#include <string_view>

namespace calver::plot {

inline constexpr std::string_view kProgram = "calver_plot";

// The command line as CLI11 read it; empty texts for options not given.
struct plot_options {
    std::string summary_path;  // the summary file, or
    std::string study_folder;  // --study DIR
    std::string output;        // -o FIG
    std::string title;
    std::string width;  // as given, unit and all
    std::string height;
    bool through_time = false;
    bool verbose = false;
    std::string map_statistic;  // --map STAT, as given
    int map_position = 0;       // --model K, 0 when not given
    std::optional<int> map_year;
    std::string quantile = "0.5";
    std::string minus_folder;  // --minus DIR: the map of --study minus this study's
    std::string values_path;   // --values FILE: the numbers drawn, as CSV
};

enum class run_outcome {
    written,  // the figure is in place
    refused,  // a bad argument or input, or a figure that could not be written
};

run_outcome run(const plot_options& options);

}  // namespace calver::plot
