#pragma once
// Drawing a figure with PLplot: six panels, one per statistic, each with the
// middle value of every model as a line with markers over the band from the
// 5th to the 95th percentile, and for a study a further panel with the share
// of records (or of the study's area) whose VRE and VCE are above the skill
// threshold. A study whose records share their nests is drawn per first year
// of a model; one whose nests vary from place to place year by year, with x
// the year.
//
// For every panel one line goes to `report`:
//   panel NAME window X0 X1 Y0 Y1 viewport VX0 VX1 VY0 VY1
// NAME is the statistic (SHARE for the share panel, whose values are in
// percent); X0 X1 Y0 Y1 are the axis ranges (years, then values with three
// decimals); VX0 VX1 VY0 VY1 the panel's frame on the page in normalised
// device coordinates (0 to 1 from the left and from the bottom, four
// decimals). A value v of a model with first year (or of the year) x lands at the page point
//   (VX0 + (x - X0) / (X1 - X0) * (VX1 - VX0),  VY0 + (v - Y0) / (Y1 - Y0) * (VY1 - VY0)).

#include <iosfwd>
#include <string>
#include <vector>

#include "plot/series.hpp"

namespace calver::plot {

enum class figure_format { png, svg, pdf };

// The PLplot device of a format: pngcairo, svg (PLplot's own, which keeps
// text as text) and pdfcairo.
const char* device_name(figure_format format);

// Whether this PLplot has the device (its drivers are installed apart).
bool device_available(figure_format format);

struct share_series {
    std::vector<double> vre;  // 0 to 1 per model, NaN where unknown
    std::vector<double> vce;
    std::vector<int> records;  // the records each share is of
};

struct figure_content {
    std::string title;
    model_series models;
    std::string median_label;  // the legend's text for the line
    std::string band_label;    // and for the band
    // A study's values year by year (the records' models in use), drawn as
    // lines without markers against the year; otherwise per model against
    // its first year.
    bool year_by_year = false;
};

// A study: the six statistics' panels over the records' medians, per first
// year of a model or year by year, and a panel of the share with skill.
struct study_content {
    figure_content panels;        // the title and legend too
    share_series shares;          // per x of the panels
    std::string threshold = "0";  // skill is a median above it
    bool area_weighted = false;   // shares of the study's area, not of its records
    int records = 0;              // the study's records
};

struct figure_page {
    figure_format format = figure_format::png;
    std::string file;  // written by PLplot
    // The page in pixels (PNG) or points (SVG, PDF).
    int width = 1200;
    int height = 800;
};

// A4 landscape in points, rounded to whole points as the drivers take it: a
// PDF's page unless asked otherwise.
inline constexpr int kA4WidthPoints = 842;
inline constexpr int kA4HeightPoints = 595;

// Skill through time: for each statistic shown, the share of the records with
// a model in use in each year whose median, and whose 5th percentile, is
// above the threshold, and how many records have a model in use.
struct through_time_content {
    std::string title;
    std::vector<int> years;
    std::vector<int> records;  // per year
    struct statistic_shares {
        int statistic = app::kVre;         // counted from 0
        std::vector<double> median_share;  // 0 to 1 per year, NaN without records
        std::vector<double> p05_share;
    };
    std::vector<statistic_shares> statistics;
    std::string threshold = "0";  // skill is a value above it
};

// A map: one statistic of every record with a place, drawn as a cell of a
// regular grid (found from the places) or as a marker, coloured by value, over
// the coastlines of PLplot's own map data; or the difference of two studies'
// maps.
struct map_place {
    int record = 0;
    double lon = 0.0, lat = 0.0;  // degrees east (-180 to 180) and north
    double lon_given = 0.0;       // as the study gives it (0 to 360 kept)
    float value = 0.0f;           // NaN: a place without a value
    float p05 = 0.0f;
    int model = 0;  // its position, 0 for none
    int first_year = 0;
    float value_a = 0.0f, value_b = 0.0f;  // of a difference, the two studies'
};
struct map_content {
    std::string title;
    std::string value_label;  // the colour bar's, such as "VCE, median"
    std::string statistic;    // "VCE"
    std::string quantile;     // "0.5", as asked for
    std::vector<map_place> places;
    // Centred on 0 (RE and CE, and differences).
    bool diverging = false;
    // The records whose 5th percentile is above 0 marked.
    bool mark_skill = false;
    // A study minus another: value is value_a - value_b.
    bool difference = false;
};

// The page size when none is asked for: 1200 x 800, and 1200 x 1000 for a
// study, whose share panel takes a third row.
int default_height(bool study);

// Draws the figure into page.file. PLplot ends the program on a failure of
// its own; output_file::remove_pending() is called before it does.
void draw_figure(const figure_page& page, const figure_content& content, std::ostream& report);

// Draws a study's figure into page.file: the six panels, then the share
// with skill (SHARE) and its records (COUNT), under them or, in a PDF, on a
// page of their own.
void draw_study_figure(const figure_page& page, const study_content& content, std::ostream& report);

// Draws a map into page.file, reported as MAP (the domain in degrees of
// longitude and latitude, four decimals, and the frame), a line
//   projection MAP NAME central_lon LON
// (NAME lon_lat, or polar_stereographic_north or _south for a domain
// poleward of 55 degrees, whose frame then holds the domain's projection)
// and COLORBAR (0 to 1 across, the values along).
void draw_map(const figure_page& page, const map_content& content, std::ostream& report);

// Draws skill through time into page.file: a panel per statistic, one above
// the other, reported as NAME (the shares, in percent) and NAME_COUNT (the
// records, on the right axis, in the same frame).
void draw_through_time(const figure_page& page, const through_time_content& content,
                       std::ostream& report);

}  // namespace calver::plot
