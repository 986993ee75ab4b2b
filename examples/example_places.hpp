#pragma once
// The places of the example records with --coords, and what a place does to a record: a regular
// 2.5-degree grid over the North Atlantic and Europe, land and sea, row by row from the north-west;
// over it the records' skill and the first years of their nests change smoothly, as they do
// between the grid points of a gridded reconstruction, so that a map shows a field and not noise.
#include <cmath>
#include <numbers>

namespace calver::examples {

inline constexpr int place_columns = 25;  // 25 x 12 points fill the area with 300 records
inline constexpr double place_west = -25.0, place_north = 65.0, place_step = 2.5;
// Rows down to 87.5S.
inline constexpr int places_on_grid = place_columns * 62;

struct place {
    double lon, lat;
};

// The place of the record at `index` (from 0) in the order of the record numbers.
inline place place_of(int index) {
    const int column = index % place_columns, row = index / place_columns;
    return {place_west + place_step * column, place_north - place_step * row};
}

// Where a place lies in the area, 0 to 1 from the west and from the south (beyond for the rows
// past the area's 300 points).
inline double across(const place& p) {
    return (p.lon - place_west) / (place_step * (place_columns - 1));
}
inline double upward(const place& p) {
    return (p.lat - (place_north - place_step * 11)) / (place_step * 11);
}

// How much the place adds to the mean skill of every model: a few broad highs and lows, from
// about -0.4 (VCE below 0 even for the latest models) to +0.3.
inline double skill_shift(const place& p) {
    const double u = across(p), v = upward(p);
    return 0.3 * std::sin(2.0 * std::numbers::pi * 0.9 * u + 0.6) *
               std::cos(std::numbers::pi * 1.3 * v) -
           0.12 * v;
}

// The skill shift in steps of 0.025, as a level from 0, so that records share the pools of
// their level: a map still shows it as a smooth field.
inline constexpr double level_step = 0.025, lowest_shift = -0.5;
inline int skill_level(const place& p) {
    return static_cast<int>(std::floor((skill_shift(p) - lowest_shift) / level_step + 0.5));
}
inline double level_shift(int level) {
    return lowest_shift + level_step * level;
}

// How many years earlier than the example's usual nests the place's nests begin: 0 to 45, in
// steps of whole years, changing smoothly across the area.
inline int nest_years_earlier(const place& p) {
    const double u = across(p), v = upward(p);
    const double g = 0.5 + 0.5 * std::sin(3.0 * u + 1.0) * std::cos(2.5 * v);
    return static_cast<int>(std::floor(45.0 * g + 0.5));
}

}  // namespace calver::examples
