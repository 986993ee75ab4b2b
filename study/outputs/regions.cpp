/*
 * Reads named longitude and latitude boxes from text, writes them back in the same form, and tells
 * whether a place lies in a region. Each line goes through box_of, which checks it alone, while
 * parse_regions checks names across lines. The study's own regions are put ahead of the boxes by
 * study_regions and are tested by latitude or not at all, so their stored edges play no part in
 * contains.
 */
#include "study/outputs/regions.hpp"

#include <cmath>
#include <set>

#include "study/failure.hpp"
#include "study/folder/folder_layout.hpp"
#include "study/outputs/detail/plain_text.hpp"
#include "study/outputs/given_file.hpp"

namespace calver::study {
namespace {

// The names the study gives its own regions.
constexpr std::string_view kReserved[] = {kRegionAll, kRegionNorth, kRegionSouth};

// Names go into CSV rows and netCDF labels as they are: letters, digits and
// _ - . only.
bool plain_name(std::string_view name) {
    for (char c : name) {
        // Explicit ranges keep the answer independent of the locale, and the bytes of an accented
        // UTF-8 letter are refused.
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit && c != '_' && c != '-' && c != '.') return false;
    }
    return !name.empty();
}

// In the order of words 1 to 4 of a line and of the fields array in box_of, which are all indexed
// by the same k.
const char* const kFieldNames[] = {"lon_min", "lon_max", "lat_min", "lat_max"};

// One line's box; `fail` makes the refusal that names the line.
template <typename Fail>
region box_of(const std::vector<std::string_view>& words, const Fail& fail) {
    if (words.size() != 5) {
        throw fail("expected 5 fields \"name lon_min lon_max lat_min lat_max\", found " +
                   std::to_string(words.size()));
    }
    region box;
    box.name = std::string(words[0]);
    if (!plain_name(box.name)) {
        throw fail("the name \"" + box.name + "\" is not letters, digits, _ - or . alone");
    }
    for (std::string_view reserved : kReserved)
        if (box.name == reserved)
            throw fail("the name \"" + box.name + "\" is the study's own region");
    double* fields[] = {&box.lon_min, &box.lon_max, &box.lat_min, &box.lat_max};
    for (std::size_t k = 0; k < 4; ++k) {
        const std::optional<double> value = detail::number_of(words[k + 1]);
        if (!value) {
            throw fail(std::string(kFieldNames[k]) + " \"" + std::string(words[k + 1]) +
                       "\" is not a number");
        }
        *fields[k] = *value;
    }
    // Only the latitudes, k of 2 and 3, are bounded. Longitudes may be any finite numbers, and
    // lon_min may exceed lon_max, because contains compares them modulo 360.
    for (std::size_t k = 2; k < 4; ++k)
        if (*fields[k] < -90.0 || *fields[k] > 90.0)
            throw fail(std::string(kFieldNames[k]) + " " + std::string(words[k + 1]) +
                       " is outside -90 to 90");
    if (box.lat_min > box.lat_max) throw fail("lat_min is greater than lat_max");
    return box;
}

// x modulo 360, from 0 up to 360.
double modulo_360(double x) {
    // Rounding down, unlike fmod, brings negative values up too: -10 gives -10 - 360 * (-1) = 350.
    return x - 360.0 * std::floor(x / 360.0);
}

}  // namespace

bool region::contains(const grid_point& place) const {
    switch (what) {
        case kind::all:
            return true;
        case kind::north:
            // The equator counts as north, so no place is in both halves.
            return place.lat >= 0.0;
        case kind::south:
            return place.lat < 0.0;
        case kind::box:
            break;
    }
    if (place.lat < lat_min || place.lat > lat_max) return false;
    // Eastward from lon_min to lon_max, across 0 or 180 as it may be.
    const double width = lon_max - lon_min;
    // Without this a box from -180 to 180 would have a width of 0 modulo 360 and hold only its
    // edge meridian.
    if (width >= 360.0) return true;
    // For a box from 170 to -170 the width is -340, or 20 modulo 360. A place at -175 lies 15 east
    // of the western edge and is inside; one at 0 lies 190 east and is outside. Both edges belong
    // to the box.
    return modulo_360(place.lon - lon_min) <= modulo_360(width);
}

std::vector<region> parse_regions(std::string_view text, const std::string& name) {
    std::vector<region> boxes;
    std::set<std::string> names;
    long line_number = 0;
    detail::for_each_line(text, [&](std::string_view line) {
        // Counted before blank and comment lines are skipped, so that a refusal names the line as
        // an editor shows it.
        ++line_number;
        const std::vector<std::string_view> words =
            detail::words_of(line.substr(0, line.find('#')));
        if (words.empty()) return;
        const auto fail = [&](const std::string& why) {
            return refused(name + ", line " + std::to_string(line_number) + ": " + why);
        };
        region box = box_of(words, fail);
        if (!names.insert(box.name).second)
            throw fail("the region \"" + box.name + "\" is named twice");
        boxes.push_back(std::move(box));
    });
    return boxes;
}

std::vector<region> read_regions(const std::string& path) {
    return parse_regions(read_given_file(path, "regions"), path);
}

std::string regions_text(const std::vector<region>& boxes) {
    // The leading # makes parse_regions skip this line, so the text can be read back, and
    // shortest_text brings back the same edges.
    std::string text = "# name lon_min lon_max lat_min lat_max\n";
    for (const region& box : boxes)
        text += box.name + " " + shortest_text(box.lon_min) + " " + shortest_text(box.lon_max) +
                " " + shortest_text(box.lat_min) + " " + shortest_text(box.lat_max) + "\n";
    return text;
}

std::vector<region> study_regions(const std::vector<region>& boxes, bool both_sides,
                                  bool east_to_360) {
    // These edges follow the longitude convention of the study's places, 0 to 360 or -180 to 180.
    const double west = east_to_360 ? 0.0 : -180.0;
    const double east = west + 360.0;
    std::vector<region> regions = {{region::kind::all, kRegionAll, west, east, -90, 90}};
    if (both_sides) {
        regions.push_back({region::kind::north, kRegionNorth, west, east, 0, 90});
        regions.push_back({region::kind::south, kRegionSouth, west, east, -90, 0});
    }
    regions.insert(regions.end(), boxes.begin(), boxes.end());
    return regions;
}

double parse_threshold(const std::string& text, const std::string& what) {
    const std::optional<double> value = detail::number_of(text);
    if (!value) throw refused(what + " wants a number such as 0 or 0.2, not '" + text + "'");
    // Negative zero compares equal to 0.0, so both zeros leave as the positive one; shortest_text
    // would otherwise keep the sign.
    return *value == 0.0 ? 0.0 : *value;  // no "-0"
}

}  // namespace calver::study
