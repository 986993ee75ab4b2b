// Maps of a study from a study_summary.csv with places, written here: cells
// of a regular grid or markers at the places the report's window and
// viewport give, colours in the order of the values, the records with skill
// in 95 % of the replicates marked, the colour bar and legend there; the
// choice of model; and the inputs a map refuses.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "figure_files.hpp"
#include "support/expected_text.hpp"
#include "support/run_program.hpp"
#include "support/scratch_dir.hpp"

namespace calver::testing {
namespace {

// One record of a test study. Only the VCE rows of model 3 use median and p05; study_csv() makes
// up the numbers of the other rows.
struct place {
    int record;
    double lon, lat;
    // VCE of the latest model (1750): median and 5th percentile, thousandths.
    long median, p05;
};

// A 3 x 2 grid of 0.5 degrees, given as 0-360 longitudes for one record.
const std::vector<place> kGrid = {
    {1, -110.5, 35.0, -300, -450}, {2, -110.0, 35.0, -50, -200}, {3, 250.5, 35.0, 120, 20},
    {4, -110.5, 35.5, 400, 150},   {5, -110.0, 35.5, 650, -10},  {6, -109.5, 35.5, 900, 700},
};

double west_of_180(double lon) {
    return lon > 180.0 ? lon - 360.0 : lon;
}

// Three models per record (1650, 1700, 1750); the map's default is the last.
std::string study_csv(const std::vector<place>& places) {
    std::string csv = "record,lon,lat,model,first_year,statistic,median,p05,p95\n";
    for (const place& p : places) {
        for (int m = 1; m <= 3; ++m) {
            for (const std::string& name : kStatisticNames) {
                // Filler that differs by model and record, so a wrong choice of model changes the
                // numbers: record 6 of model 2 has the median 206 and the 5th percentile 106. p05
                // may use median here because declarators are initialised from left to right.
                long median = 100 * m + p.record, p05 = median - 100;
                // The comma operator puts both assignments under the one condition. The 95th
                // percentile is worked out below from the replaced median, 100 above it.
                if (name == "VCE" && m == 3) median = p.median, p05 = p.p05;
                csv += std::to_string(p.record) + "," + decimal(std::lround(p.lon * 1000)) + "," +
                       decimal(std::lround(p.lat * 1000)) + "," + std::to_string(m) + "," +
                       std::to_string(1600 + 50 * m) + "," + name + "," + decimal(median) + "," +
                       decimal(p05) + "," + decimal(median + 100) + "\n";
            }
        }
    }
    return csv;
}

// Takes a colour as "#rrggbb". The weights are the Rec. 709 ones and add up to 1, so white gives
// 255 and black 0. They are applied to the stored bytes without undoing the gamma curve, which
// serves for comparing shades but is no photometric value.
double luminance(const std::string& colour) {
    const long rgb = std::stol(colour.substr(1), nullptr, 16);
    return 0.2126 * static_cast<double>((rgb >> 16) & 255) +
           0.7152 * static_cast<double>((rgb >> 8) & 255) + 0.0722 * static_cast<double>(rgb & 255);
}

// substr(1) drops the leading '#', and the shift by 16 leaves the first of the three colour bytes.
long red(const std::string& c) {
    return (std::stol(c.substr(1), nullptr, 16) >> 16) & 255;
}
long blue(const std::string& c) {
    return std::stol(c.substr(1), nullptr, 16) & 255;
}

// Compares whole strings, so a mark inside a longer label is not counted.
std::size_t count_text(const svg_figure& svg, const std::string& text) {
    return static_cast<std::size_t>(std::count_if(
        svg.texts.begin(), svg.texts.end(), [&](const svg_text& t) { return t.text == text; }));
}

bool has_text(const svg_figure& svg, const std::string& text) {
    return count_text(svg, text) > 0;
}

// Each test has its own scratch folder. draw() writes the study as "grid", appends the test's
// arguments to the common ones and runs the program; the tests then read the panels from its
// output and the figure from the folder.
class StudyMap : public ::testing::Test {
  protected:
    transcript draw(const std::vector<place>& places, const std::vector<std::string>& args) {
        std::filesystem::create_directories(dir_.file("grid"));
        dir_.write("grid/study_summary.csv", study_csv(places));
        std::vector<std::string> argv = {CALVER_PLOT_EXE, "--verbose", "--study", "grid"};
        argv.insert(argv.end(), args.begin(), args.end());
        return run_command(argv, dir_.path(), "");
    }
    scratch_dir dir_;
};

TEST_F(StudyMap, RegularGridAsCellsColouredInTheOrderOfTheValues) {
    const transcript run = draw(kGrid, {"--map", "VCE", "-o", "map.svg"});
    // The rest of the test reads the report and the figure, so a failed run ends it here.
    ASSERT_EQ(run.status, 0) << describe(run);
    const auto panels = read_report(run.out);
    ASSERT_EQ(panels.count("MAP"), 1u) << run.out;
    ASSERT_EQ(panels.count("COLORBAR"), 1u) << run.out;
    // This reference stays valid because panels is a named local; a panel taken from an unnamed
    // report has to be copied instead.
    const panel_report& map = panels.at("MAP");
    // The domain holds every cell with a margin.
    EXPECT_LT(map.x0, -110.75);
    // Places span -110.5 to -109.5 and 35.0 to 35.5, and a cell reaches half a step, 0.25, past
    // its place. The outer edges are therefore -110.75, -109.25, 34.75 and 35.75.
    EXPECT_GT(map.x1, -109.25);
    EXPECT_LT(map.y0, 34.75);
    EXPECT_GT(map.y1, 35.75);
    const svg_figure svg = read_svg(dir_.read("map.svg"));

    // Each record's cell: its colour over the square of 0.5 degrees around
    // its place, to within a tenth of a cell of its edges.
    std::vector<std::pair<long, std::string>> colours;  // value, fill
    for (const place& p : kGrid) {
        SCOPED_TRACE("record " + std::to_string(p.record));
        // Record 3 is given as 250.5 and looked for at -109.5, so both ways of writing a longitude
        // must land on one grid.
        const double lon = west_of_180(p.lon);
        const svg_polyline* cell = fill_at(svg, page_point(svg, map, lon, p.lat));
        ASSERT_NE(cell, nullptr);
        // Four points 0.2 from the place, inside the half width of 0.25, must have the fill of the
        // centre. A cell that is shifted or too small would miss one of them or show a neighbour's
        // colour.
        for (double dx : {-0.2, 0.2}) {
            for (double dy : {-0.2, 0.2}) {
                const svg_polyline* corner =
                    fill_at(svg, page_point(svg, map, lon + dx, p.lat + dy));
                ASSERT_NE(corner, nullptr);
                EXPECT_EQ(corner->fill, cell->fill) << dx << " " << dy;
            }
        }
        colours.emplace_back(p.median, cell->fill);
    }
    // Outside the grid, no cell.
    EXPECT_EQ(fill_at(svg, page_point(svg, map, -110.5, 34.7)), nullptr);
    // Like the point before it, this lies 0.05 degrees past an edge: -110.8 against -110.75 here,
    // 34.7 against 34.75 above.
    EXPECT_EQ(fill_at(svg, page_point(svg, map, -110.8, 35.0)), nullptr);
    // Centred on 0: below it red over blue, above it blue over red, and the
    // farther from 0 the darker.
    std::sort(colours.begin(), colours.end());
    // In ascending order the values are -300, -50, 120, 400, 650, 900. Values from 0 up are
    // compared with the next one and negative values with the previous one, so -50 and 120, on
    // either side of 0, are not compared.
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const auto& [value, fill] = colours[i];
        SCOPED_TRACE(std::to_string(value) + " " + fill);
        EXPECT_EQ(value<0, red(fill)> blue(fill));
        // A lighter colour has the higher luminance: 120 must be lighter than 400, 400 than 650
        // and 650 than 900. The last value has no neighbour to compare with.
        if (i + 1 < colours.size() && value >= 0) {
            EXPECT_GT(luminance(fill), luminance(colours[i + 1].second));
        }
        // On the negative side the order turns round: -50 must be lighter than -300, which comes
        // just before it.
        if (i > 0 && value < 0) {
            EXPECT_GT(luminance(fill), luminance(colours[i - 1].second));
        }
    }
    // Records whose 5th percentile is above 0 are marked, and the legend says so.
    const long marked =
        std::count_if(kGrid.begin(), kGrid.end(), [](const place& p) { return p.p05 > 0; });
    // Records 3, 4 and 6 have a 5th percentile above 0, so three marks and one in the legend make
    // four. Record 5 has a median of 650 but a 5th percentile of -10, so marking by the median
    // would give one too many.
    EXPECT_EQ(count_text(svg, "•"), static_cast<std::size_t>(marked) + 1) << "marks and legend";
    for (const place& p : kGrid) {
        // The total alone would not show a mark on the wrong record, so each place is also checked
        // for having a mark or having none.
        const point at = page_point(svg, map, west_of_180(p.lon), p.lat);
        const bool mark = std::any_of(svg.texts.begin(), svg.texts.end(), [&](const svg_text& t) {
            return t.text == "•" && near(t.at, at, 0.5);
        });
        EXPECT_EQ(mark, p.p05 > 0) << "record " << p.record;
    }
    EXPECT_TRUE(has_text(svg,
                         "5th percentile above 0 (skill in 95 % of the replicates); the "
                         "colour is the value"));
    EXPECT_TRUE(has_text(svg, "VCE, median"));
    EXPECT_TRUE(has_text(svg,
                         "verification coefficient of efficiency (VCE), median, each record's "
                         "latest model: 6 of 6 records"));
    // Tick labels of negative values carry a true minus sign.
    EXPECT_TRUE(has_text(svg, "−110.0") || has_text(svg, "−110.5") || has_text(svg, "−110"))
        << "a west longitude";
    // The true minus sign is several bytes in UTF-8 and none of them equals '-', so testing the
    // first byte finds only labels that begin with a hyphen.
    EXPECT_FALSE(std::any_of(svg.texts.begin(), svg.texts.end(), [](const svg_text& t) {
        return !t.text.empty() && t.text[0] == '-';
    })) << "no hyphen for a minus";
}

TEST_F(StudyMap, ScatteredPlacesAsMarkersAndASequentialPalette) {
    // The longitudes are 1.2 and 0.9 degrees apart, so the places form no regular grid. The
    // medians given here belong to the VCE of model 3; the CRSQ of model 1 drawn below has the
    // filler values 101, 102 and 103.
    const std::vector<place> scattered = {
        {1, -110.3, 35.1, 100, 0}, {2, -109.1, 35.9, 500, 0}, {3, -108.2, 34.4, 900, 0}};
    const transcript run = draw(scattered, {"--map", "crsq", "--model", "1", "-o", "map.svg"});
    ASSERT_EQ(run.status, 0) << describe(run);
    const svg_figure svg = read_svg(dir_.read("map.svg"));
    // Exactly one marker for each record, so the legend may not contain this sign as a text of its
    // own.
    EXPECT_EQ(count_text(svg, "●"), scattered.size());
    // Each marker anchored at its place.
    const panel_report map = read_report(run.out).at("MAP");
    for (const place& p : scattered) {
        const point want = page_point(svg, map, p.lon, p.lat);
        EXPECT_TRUE(
            std::any_of(svg.texts.begin(), svg.texts.end(),
                        [&](const svg_text& t) { return t.text == "●" && near(t.at, want, 0.5); }))
            << "record " << p.record << " at " << want.first << " " << want.second;
    }
    EXPECT_EQ(count_text(svg, "•"), 0u) << "no skill marks for a statistic without a threshold";
    EXPECT_TRUE(has_text(svg, "calibration R squared (CRSQ), median, model 1: 3 of 3 records"));
}

TEST_F(StudyMap, PngOfTheAskedSize) {
    // The year 1725 lies between the first years 1700 and 1750. This test checks the size and the
    // ink, not which model the year picks.
    const transcript run = draw(kGrid, {"--map", "VRE", "--year", "1725", "--quantile", "0.05",
                                        "-o", "map.png", "--width", "900", "--height", "700"});
    ASSERT_EQ(run.status, 0) << describe(run);
    // The size is checked in every build; the pixels are looked at only where
    // png_pixels_readable() says they can be.
    const png_image png = read_png(dir_.read("map.png"), png_pixels_readable());
    EXPECT_EQ(png.width, 900u);
    EXPECT_EQ(png.height, 700u);
    if (!png_pixels_readable()) return;
    // Ink inside the map's frame: its cells cover much of it.
    const panel_report map = read_report(run.out).at("MAP");
    // Viewport fractions count from the bottom of the page and PNG rows from the top, so the upper
    // row comes from vy1: 0.75 at a height of 700 gives 175, and 177 with the inset. The 2 pixels
    // on each side keep the frame's own line out of the count.
    const auto x0 = static_cast<std::uint32_t>(map.vx0 * png.width) + 2;
    const auto x1 = static_cast<std::uint32_t>(map.vx1 * png.width) - 2;
    const auto y0 = static_cast<std::uint32_t>((1.0 - map.vy1) * png.height) + 2;
    const auto y1 = static_cast<std::uint32_t>((1.0 - map.vy0) * png.height) - 2;
    // The step of the inner loop counts each pixel in all; inked counts those whose low 24 bits
    // are not white.
    std::size_t inked = 0, all = 0;
    for (std::uint32_t y = y0; y < y1; ++y)
        for (std::uint32_t x = x0; x < x1; ++x, ++all)
            if ((png.at(x, y) & 0xFFFFFF) != 0xFFFFFF) ++inked;
    EXPECT_GT(inked, all / 4) << inked << " of " << all;
}

// One refused command line. with_places chooses whether the study keeps its lon and lat columns,
// and says is a fragment the error text must contain.
struct map_refusal {
    std::string name;
    bool with_places;
    std::vector<std::string> args;
    std::string says;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// map_refusal. Failures then show the case's name instead of its raw bytes.
void PrintTo(const map_refusal& c, std::ostream* os) {
    *os << c.name;
}

// The cases rely on study_csv(): models 1 to 3 exist, so 7 is unknown, and the earliest begins in
// 1650, so 1600 comes before them all. The names become parts of test names and must be unique,
// with only letters, digits and underscores.
std::vector<map_refusal> refusals() {
    return {
        {"study_without_coordinates", false, {"--map", "VCE"}, "the study has no coordinates"},
        {"unknown_statistic", true, {"--map", "XYZ"}, "--map wants one of"},
        {"model_no_record_has", true, {"--map", "VCE", "--model", "7"}, "no record has a model 7"},
        {"year_before_every_model",
         true,
         {"--map", "VCE", "--year", "1600"},
         "the year 1600 is before every model (the earliest begins in 1650)"},
        {"model_and_year",
         true,
         {"--map", "VCE", "--model", "1", "--year", "1700"},
         "--model excludes --year"},
        {"quantile_not_offered", true, {"--map", "VCE", "--quantile", "0.25"}, "--quantile"},
        {"model_without_map", true, {"--model", "1"}, "--model"},
    };
}

class StudyMapRefused : public ::testing::TestWithParam<map_refusal> {};

TEST_P(StudyMapRefused, Status2AMessageAndNoFigure) {
    const map_refusal& c = GetParam();
    scratch_dir dir;
    std::filesystem::create_directories(dir.file("grid"));
    std::string csv = study_csv(kGrid);
    if (!c.with_places) {
        // The same study without its places.
        std::string plain = "record,model,first_year,statistic,median,p05,p95\n";
        // Skips the old header, which is replaced above. Each line of study_csv() ends in a line
        // feed, so the search for the end always finds one.
        std::size_t at = csv.find('\n') + 1;
        while (at < csv.size()) {
            std::size_t end = csv.find('\n', at);
            std::string line = csv.substr(at, end - at);
            // first is the comma after the record and third the one after lat. Keeping what comes
            // before first and what starts at third turns "1,lon,lat,1,1650" into "1,1,1650": the
            // comma at third joins the two parts.
            std::size_t first = line.find(','),
                        third = line.find(',', line.find(',', first + 1) + 1);
            plain += line.substr(0, first) + line.substr(third) + "\n";
            at = end + 1;
        }
        csv = plain;
    }
    dir.write("grid/study_summary.csv", csv);
    std::vector<std::string> argv = {CALVER_PLOT_EXE, "--verbose", "--study", "grid"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    // The output is named in every case, so a refusal cannot come from a missing -o, and the file
    // whose absence is checked is known.
    argv.insert(argv.end(), {"-o", "map.svg"});
    const transcript run = run_command(argv, dir.path(), "");
    EXPECT_EQ(run.status, 2) << describe(run);
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("map.svg")));
}

INSTANTIATE_TEST_SUITE_P(Inputs, StudyMapRefused, ::testing::ValuesIn(refusals()),
                         [](const auto& param_info) { return param_info.param.name; });

}  // namespace
}  // namespace calver::testing
