// Maps over whole domains, from study folders written here: a grid poleward
// of 55 degrees seen from above its pole, filling the page's height; a global
// grid whose cells reach both edges of the map, the -180/180 column whole;
// a grid across the antimeridian drawn together, however its longitudes are
// given; and places without a value in a grey of their own, counted in the
// legend.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "figure_files.hpp"
#include "map_fixture.hpp"
#include "support/run_program.hpp"
#include "support/scratch_dir.hpp"

namespace calver::testing {
namespace {

// The grey of a place without a value.
const std::string kNoValueFill = "#969696";

class MapDomain : public ::testing::Test {
  protected:
    transcript draw(const std::vector<grid_record>& records, const std::vector<std::string>& args,
                    const std::vector<grid_record>* coordinates = nullptr) {
        std::filesystem::create_directories(dir_.file("s"));
        dir_.write("s/study_summary.csv", study_summary_csv(records));
        if (coordinates != nullptr) dir_.write("s/coordinates.csv", coordinates_csv(*coordinates));
        std::vector<std::string> argv = {CALVER_PLOT_EXE, "--verbose", "--study", "s",
                                         "--map",         "VCE"};
        argv.insert(argv.end(), args.begin(), args.end());
        return run_command(argv, dir_.path(), "");
    }
    scratch_dir dir_;
};

long by_longitude(double lon, double) {
    return std::lround(lon * 5.0);  // -0.900 to 0.900 over -180..180
}

struct polar_case {
    const char* name;
    double from, to;
    const char* projection;
};

TEST_F(MapDomain, APolarGridSeenFromAboveItsPoleFillsThePageHeight) {
    for (const polar_case& c : {polar_case{"north", 60.0, 85.0, "polar_stereographic_north"},
                                polar_case{"south", -85.0, -60.0, "polar_stereographic_south"}}) {
        SCOPED_TRACE(c.name);
        const transcript run =
            draw(grid_records(steps(-175, 175, 10), steps(c.from, c.to, 5), by_longitude),
                 {"-o", "polar.png"});
        ASSERT_EQ(run.status, 0) << describe(run);
        EXPECT_EQ(read_projection(run.out), c.projection);
        const panel_report map = read_report(run.out).at("MAP");
        // The whole circle of longitudes, and the pole inside it.
        EXPECT_EQ(map.x0, -180.0);
        EXPECT_EQ(map.x1, 180.0);
        EXPECT_LT(std::min(std::fabs(map.y0), std::fabs(map.y1)), std::fabs(c.from));
        EXPECT_EQ(std::max(std::fabs(map.y0), std::fabs(map.y1)), 90.0);
        // A disc: a square frame over most of the page's height.
        EXPECT_GT(map.vy1 - map.vy0, 0.8);
        EXPECT_NEAR((map.vx1 - map.vx0) * 1200.0, (map.vy1 - map.vy0) * 800.0, 2.0);
        EXPECT_GT((map.vx1 - map.vx0) * (map.vy1 - map.vy0), 0.4);
    }
}

TEST_F(MapDomain, AGridBelowThePolarLatitudesKeepsDegrees) {
    const transcript run =
        draw(grid_records(steps(-175, 175, 10), steps(30, 50, 5), by_longitude), {"-o", "m.svg"});
    ASSERT_EQ(run.status, 0) << describe(run);
    EXPECT_EQ(read_projection(run.out), "lon_lat");
}

// The colour at a place of the map.
std::string fill_of(const svg_figure& svg, const panel_report& map, double lon, double lat) {
    const svg_polyline* p = fill_at(svg, page_point(svg, map, lon, lat));
    return p == nullptr ? "" : p->fill;
}

TEST_F(MapDomain, AGlobalGridReachesBothEdgesWithItsAntimeridianColumnWhole) {
    const transcript run =
        draw(grid_records(steps(-180, 177.5, 2.5), steps(-88.75, 88.75, 2.5), by_longitude),
             {"-o", "global.svg", "--values", "global.csv"});
    ASSERT_EQ(run.status, 0) << describe(run);
    const panel_report map = read_report(run.out).at("MAP");
    EXPECT_EQ(map.x0, -180.0);
    EXPECT_EQ(map.x1, 180.0);
    const svg_figure svg = read_svg(dir_.read("global.svg"));
    for (double lat : {-60.0, 0.0, 45.0}) {
        SCOPED_TRACE(lat);
        // The column at -180 covers -181.25..-178.75: its east half at the
        // west edge, its west half at the east edge, beside 177.5's column.
        const std::string column_180 = fill_of(svg, map, -179.5, lat);
        EXPECT_NE(column_180, "");
        EXPECT_EQ(fill_of(svg, map, 179.5, lat), column_180);
        EXPECT_EQ(fill_of(svg, map, 178.9, lat), column_180);
        EXPECT_NE(fill_of(svg, map, 177.5, lat), "");
        EXPECT_NE(fill_of(svg, map, 177.5, lat), column_180);
    }
    // Every place is in the numbers drawn, the first at -180.
    const std::string values = dir_.read("global.csv");
    EXPECT_EQ(std::count(values.begin(), values.end(), '\n'), 1 + 144 * 72);
    EXPECT_EQ(values.substr(0, values.find('\n', values.find('\n') + 1) + 1),
              "record,lon,lat,statistic,quantile,model,first_year,value,p05\n"
              "1,-180,-88.75,VCE,0.5,2,1750,-0.900,-1.000\n");
}

TEST_F(MapDomain, AGridAcrossTheAntimeridianIsDrawnTogetherHoweverItIsGiven) {
    std::string first_window;
    for (const bool east_360 : {true, false}) {
        SCOPED_TRACE(east_360 ? "0 to 360" : "-180 to 180");
        std::vector<double> lons;
        for (double lon : steps(170, 190, 2.5))
            lons.push_back(east_360 || lon <= 180 ? lon : lon - 360);
        const transcript run =
            draw(grid_records(lons, steps(40, 50, 2.5),
                              [](double, double lat) { return std::lround(lat); }),
                 {"-o", "anti.svg", "--values", "anti.csv"});
        ASSERT_EQ(run.status, 0) << describe(run);
        const panel_report map = read_report(run.out).at("MAP");
        // Around 170..190 east, not the whole world.
        EXPECT_LT(map.x0, 168.75);
        EXPECT_GT(map.x1, 191.25);
        EXPECT_LT(map.x1 - map.x0, 40.0);
        const std::string window = run.out.substr(0, run.out.find('\n'));
        if (first_window.empty()) first_window = window;
        EXPECT_EQ(window, first_window);
        // Filled across 180 without a gap.
        const svg_figure svg = read_svg(dir_.read("anti.svg"));
        for (double lon : {178.0, 179.9, 180.0, 180.1, 182.0})
            EXPECT_EQ(fill_of(svg, map, lon, 45.0), fill_of(svg, map, 175.0, 45.0)) << lon;
        // Past 180 the labels read west of Greenwich.
        auto labelled = [&](const std::string& text) {
            return std::any_of(svg.texts.begin(), svg.texts.end(),
                               [&](const svg_text& t) { return t.text == text; });
        };
        EXPECT_TRUE(labelled("−175")) << "185 east";
        EXPECT_FALSE(labelled("185"));
        // The numbers keep the longitudes as the study gives them.
        const std::string values = dir_.read("anti.csv");
        EXPECT_NE(values.find(east_360 ? "\n6,182.5,40," : "\n6,-177.5,40,"), std::string::npos)
            << values.substr(0, 400);
    }
}

TEST_F(MapDomain, PlacesWithoutAValueInAGreyOfTheirOwnCountedInTheLegend) {
    // A 4 x 3 grid: records 2 and 7 have no row, record 5's value is NaN.
    std::vector<grid_record> all =
        grid_records(steps(-112, -110.5, 0.5), steps(34, 35, 0.5), [](double lon, double lat) {
            return std::lround((lon + 111.25) * 1000 + (lat - 34.5) * 400);
        });
    all[4].vce.reset();
    std::vector<grid_record> rows;
    for (const grid_record& r : all)
        if (r.record != 2 && r.record != 7) rows.push_back(r);
    const transcript run = draw(rows, {"-o", "absent.svg", "--values", "absent.csv"}, &all);
    ASSERT_EQ(run.status, 0) << describe(run);
    const panel_report map = read_report(run.out).at("MAP");
    const svg_figure svg = read_svg(dir_.read("absent.svg"));
    EXPECT_TRUE(std::any_of(svg.texts.begin(), svg.texts.end(),
                            [](const svg_text& t) { return t.text == "no value: 3 places"; }));
    // The legend's sample and the three places have the grey; no value does.
    const auto greys = std::count_if(svg.polylines.begin(), svg.polylines.end(),
                                     [](const svg_polyline& p) { return p.fill == kNoValueFill; });
    EXPECT_GE(greys, 3 + 1);
    for (const grid_record& r : all) {
        SCOPED_TRACE("record " + std::to_string(r.record));
        const std::string fill = fill_of(svg, map, std::stod(r.lon), std::stod(r.lat));
        const bool none = r.record == 2 || r.record == 7 || r.record == 5;
        EXPECT_EQ(fill == kNoValueFill, none) << fill;
    }
    // In the numbers: every place, those without a value with empty fields.
    const std::string values = dir_.read("absent.csv");
    EXPECT_NE(values.find("\n2,-111.5,34,VCE,0.5,,,,\n"), std::string::npos) << values;
    EXPECT_NE(values.find("\n5,-112,34.5,VCE,0.5,2,1750,,\n"), std::string::npos) << values;
    EXPECT_EQ(std::count(values.begin(), values.end(), '\n'), 1 + 12);
}

}  // namespace
}  // namespace calver::testing
