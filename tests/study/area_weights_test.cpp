// The weights of the records' areas: cells of a regular grid, found from the
// places alone (with gaps, in either convention of longitudes, with rounded
// steps), and cos(latitude) for places that form no grid.

#include "study/outputs/area_weights.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

namespace calver::study {
namespace {

// A grid of cells `step` degrees wide from (lon0, lat0), `columns` by `rows`.
std::vector<grid_point> grid(double lon0, double lat0, double step, int columns, int rows) {
    std::vector<grid_point> places;
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i)
            places.push_back({lon0 + step * i, lat0 + step * j});
    return places;
}

TEST(AreaWeights, TheCellsOfAGlobalGridAddUpToTheEarth) {
    const std::vector<grid_point> places = grid(-178.75, -88.75, 2.5, 144, 72);
    const area_weighting weighting = area_weighting::of(places);
    ASSERT_EQ(weighting.how(), area_weighting::method::cell_area);
    EXPECT_EQ(weighting.name(), "cell_area");
    EXPECT_DOUBLE_EQ(weighting.dlon(), 2.5);
    EXPECT_DOUBLE_EQ(weighting.dlat(), 2.5);
    double total = 0;
    for (const grid_point& place : places)
        total += weighting.weight(place);
    const double earth = 4 * std::numbers::pi * kEarthRadiusKm * kEarthRadiusKm;
    EXPECT_NEAR(total / earth, 1.0, 1e-12);
    // A cell at the equator: R^2 * dlon * 2 sin(dlat/2).
    const double rad = std::numbers::pi / 180;
    EXPECT_NEAR(weighting.weight({1.25, 1.25}),
                kEarthRadiusKm * kEarthRadiusKm * 2.5 * rad * (std::sin(2.5 * rad) - 0.0), 1e-6);
}

TEST(AreaWeights, CellsAtThePolesAreClamped) {
    // Points on the poles: their cells reach only to 90.
    const std::vector<grid_point> places = grid(0, -90, 30, 12, 7);
    const area_weighting weighting = area_weighting::of(places);
    ASSERT_EQ(weighting.how(), area_weighting::method::cell_area);
    const double rad = std::numbers::pi / 180;
    EXPECT_NEAR(weighting.weight({0, 90}),
                kEarthRadiusKm * kEarthRadiusKm * 30 * rad * (1.0 - std::sin(75 * rad)), 1e-6);
    double total = 0;
    for (const grid_point& place : places)
        total += weighting.weight(place);
    EXPECT_NEAR(total / (4 * std::numbers::pi * kEarthRadiusKm * kEarthRadiusKm), 1.0, 1e-12);
}

struct method_case {
    const char* name;
    std::vector<grid_point> places;
    area_weighting::method want;
};

void PrintTo(const method_case& c, std::ostream* os) {
    *os << c.name;
}

std::vector<method_case> method_cases() {
    // A land grid: a regular grid with most cells left out.
    std::vector<grid_point> land;
    for (const grid_point& p : grid(-9.75, 35.25, 0.5, 40, 30))
        if (static_cast<int>(p.lon * 2 + p.lat * 3) % 5 != 0) land.push_back(p);
    std::vector<grid_point> scattered = {
        {-105.123, 35.456}, {-104.987, 36.012}, {-106.5, 34.9}, {-103.2, 37.7}};
    return {
        {"land_grid_with_gaps", land, area_weighting::method::cell_area},
        {"grid_in_0_to_360", grid(180.5, -10.5, 1, 20, 21), area_weighting::method::cell_area},
        {"third_of_a_degree_written_to_4_decimals",
         {{0, 0}, {0.3333, 0}, {0.6667, 0}, {1, 0}, {0, 0.3333}, {0.3333, 0.3333}},
         area_weighting::method::cell_area},
        {"scattered_places", scattered, area_weighting::method::cos_lat},
        {"one_row", grid(0, 10, 1, 10, 1), area_weighting::method::cos_lat},
        {"one_place", {{5, 5}}, area_weighting::method::cos_lat},
        {"off_the_lattice",
         {{0, 0}, {1, 0}, {2, 0}, {2.4, 1}, {0, 1}, {1, 1}},
         area_weighting::method::cos_lat},
    };
}

class AreaWeighting : public ::testing::TestWithParam<method_case> {};

TEST_P(AreaWeighting, IsCellsOnlyForARegularGrid) {
    const method_case& c = GetParam();
    const area_weighting weighting = area_weighting::of(c.places);
    EXPECT_EQ(weighting.how(), c.want);
    if (c.want == area_weighting::method::cos_lat) {
        EXPECT_EQ(weighting.name(), "cos_lat");
        EXPECT_DOUBLE_EQ(weighting.weight({0, 60}), std::cos(60 * std::numbers::pi / 180));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AreaWeighting, ::testing::ValuesIn(method_cases()),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace calver::study
