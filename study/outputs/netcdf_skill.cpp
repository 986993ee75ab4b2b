/*
 * Lays out the skill of each region and year as netCDF variables and later fills them. The define
 * step creates the dimension, variables and attributes and keeps their ids in the object; records
 * are then summed in skill_, and write copies its cells out under the kept ids. So define has to
 * run before write, on the same file. Both sides share one layout, region first and year second,
 * and one rule for the area variables, which exist only when the settings ask for weighting.
 */
#include "study/outputs/netcdf_skill.hpp"

#include <cmath>
#include <string>

#include "study/outputs/detail/netcdf_calls.hpp"
#include "study/outputs/detail/plain_text.hpp"

namespace calver::study {
namespace {

using detail::check;

// The name doubles as the label that check puts into an error. Integer counts keep the library's
// default fill value.
int define_variable(int id, const std::string& name, nc_type type, int count, const int* dims) {
    int var = 0;
    check(nc_def_var(id, name.c_str(), type, count, dims, &var), name);
    if (type == NC_DOUBLE) {
        // Where there is no share or mean, NaN, as readers show it.
        const double nan = std::nan("");
        // The 0 is the library's no_fill flag, so filling stays on and a cell not yet written
        // reads back as NaN. This has to come before data is written to the variable.
        check(nc_def_var_fill(id, var, 0, &nan), name);
    }
    return var;
}

// Puts into words the order that study_regions builds and the equator rule of region::contains, so
// a change to either has to be made here too.
constexpr const char* kRegionComment =
    "all: every record; north: latitude 0 and above, south: latitude below 0 (both only where "
    "the study has places on both sides of the equator); then the boxes of the regions file "
    "given with --regions, in its order";

constexpr const char* kShareComment =
    "the area weights of the region's records whose model in use has the value above the "
    "threshold, over the area weights of all the region's records (those without a model in "
    "use in the year count as without skill); NaN where the region holds no record";

}  // namespace

void netcdf_skill::define(int id, int year_dimension) {
    // Comes first because it sets region_dimension_, which dims copies on the next line. With
    // region before year, the year varies fastest in the stored data, as the flat arrays in write
    // expect.
    define_regions(id);
    const int dims[2] = {region_dimension_, year_dimension};
    records_var_ = define_variable(id, "records_in_use", NC_INT, 2, dims);
    detail::text_attribute(id, records_var_, "long_name",
                           "records of the region with a model in use");
    for (std::size_t s = 0; s < app::kStatistics; ++s)
        define_statistic(id, s, dims);
    // The threshold stands once for the whole file and again on each count and share variable, so
    // that one of these extracted alone still tells it.
    detail::double_attribute(id, NC_GLOBAL, "skill_threshold", skill_.settings().threshold);
}

void netcdf_skill::define_regions(int id) {
    const std::vector<region>& regions = skill_.settings().regions;
    // The library reads a length of 0 as an unlimited dimension, so a fixed one needs at least one
    // region; a list from study_regions has at least the region of all records.
    check(nc_def_dim(id, "region", regions.size(), &region_dimension_), "region");
    // A variable with the same name as its dimension is that dimension's coordinate variable, so
    // readers can label the rows with the region names. NC_STRING needs a file in netCDF-4 format.
    region_var_ = define_variable(id, "region", NC_STRING, 1, &region_dimension_);
    detail::text_attribute(id, region_var_, "long_name", "region");
    detail::text_attribute(id, region_var_, "comment", kRegionComment);
    const char* const names[] = {"region_lon_min", "region_lon_max", "region_lat_min",
                                 "region_lat_max"};
    const char* const long_names[] = {"western edge of the region", "eastern edge of the region",
                                      "southern edge of the region", "northern edge of the region"};
    // The order of k, longitudes at 0 and 1 and latitudes at 2 and 3, is shared by both name
    // lists, the units test and the boxes array in write.
    for (std::size_t k = 0; k < 4; ++k) {
        box_vars_[k] = define_variable(id, names[k], NC_DOUBLE, 1, &region_dimension_);
        detail::text_attribute(id, box_vars_[k], "long_name", long_names[k]);
        detail::text_attribute(id, box_vars_[k], "units", k < 2 ? "degrees_east" : "degrees_north");
    }
    detail::text_attribute(id, box_vars_[0], "comment",
                           "a box whose western edge is east of its eastern edge crosses the "
                           "antimeridian; longitudes are taken modulo 360");
}

// Two counts are defined for the statistic in any case, and three area variables only with
// weighting. The two lambdas keep the names, long names and threshold attributes of the median and
// 5th percentile variants alike.
void netcdf_skill::define_statistic(int id, std::size_t s, const int dims[2]) {
    const std::string name = detail::ascii_lower(app::kStatisticNames[s]);
    const std::string long_name(app::kStatisticLongNames[s]);
    const double threshold = skill_.settings().threshold;
    // Written with shortest_text so that a threshold of 0.2 appears as "0.2", not as the
    // "0.200000" of std::to_string.
    const std::string above = " above " + shortest_text(threshold);
    statistic_variables& v = statistics_[s];
    const auto counted = [&](const std::string& suffix, const std::string& value) {
        const int var = define_variable(id, name + suffix, NC_INT, 2, dims);
        detail::text_attribute(
            id, var, "long_name",
            "records of the region whose model in use has a " + value + " " + long_name + above);
        detail::double_attribute(id, var, "threshold", threshold);
        return var;
    };
    v.median_above = counted("_median_above", "median");
    v.p05_above = counted("_p05_above", "5th percentile");
    // Leaves the three area ids at -1, which write takes as the sign to skip them.
    if (!skill_.settings().weighting) return;
    const auto share = [&](const std::string& suffix, const std::string& value) {
        const int var = define_variable(id, name + suffix, NC_DOUBLE, 2, dims);
        detail::text_attribute(id, var, "long_name",
                               "share of the region's area whose model in use has a " + value +
                                   " " + long_name + above);
        detail::text_attribute(id, var, "units", "1");
        detail::double_attribute(id, var, "threshold", threshold);
        detail::text_attribute(id, var, "comment", kShareComment);
        return var;
    };
    v.share_median_above = share("_area_share_median_above", "median");
    v.share_p05_above = share("_area_share_p05_above", "5th percentile");
    // Carries no threshold attribute, as a mean of medians does not depend on it.
    v.mean_median = define_variable(id, name + "_area_mean_median", NC_DOUBLE, 2, dims);
    detail::text_attribute(id, v.mean_median, "long_name",
                           "area-weighted mean of the median " + long_name +
                               " of the model in use over the region's records with a model in "
                               "use");
    detail::text_attribute(id, v.mean_median, "units", "1");
}

void netcdf_skill::write(int id) const {
    const std::vector<region>& regions = skill_.settings().regions;
    // Holds borrowed pointers into the region names, not copies, so the regions must stay
    // unchanged until nc_put_var_string has returned.
    std::vector<const char*> names;
    std::array<std::vector<double>, 4> boxes;
    for (const region& r : regions) {
        names.push_back(r.name.c_str());
        boxes[0].push_back(r.lon_min);
        boxes[1].push_back(r.lon_max);
        boxes[2].push_back(r.lat_min);
        boxes[3].push_back(r.lat_max);
    }
    check(nc_put_var_string(id, region_var_, names.data()), "region");
    for (std::size_t k = 0; k < 4; ++k)
        check(nc_put_var_double(id, box_vars_[k], boxes[k].data()), "region box");

    const std::size_t years = skill_.years().size();
    // The nc_put_var calls below read as many values as the variable's dimensions hold, so the
    // number of years here must equal the length of the year dimension given to define.
    const std::size_t cells = regions.size() * years;
    std::vector<int> records(cells);
    for (std::size_t r = 0; r < regions.size(); ++r)
        for (std::size_t y = 0; y < years; ++y)
            records[r * years + y] = static_cast<int>(skill_.cell(r, y, 0).records);
    check(nc_put_var_int(id, records_var_, records.data()), "records_in_use");
    // Shared by all statistics; each pass overwrites every cell before its arrays are written, so
    // no value carries over from the statistic before.
    std::vector<int> median_above(cells), p05_above(cells);
    std::vector<double> share_median(cells), share_p05(cells), mean(cells);
    for (std::size_t s = 0; s < app::kStatistics; ++s) {
        for (std::size_t r = 0; r < regions.size(); ++r)
            for (std::size_t y = 0; y < years; ++y) {
                const skill_cell c = skill_.cell(r, y, s);
                const std::size_t at = r * years + y;
                median_above[at] = static_cast<int>(c.median_above);
                p05_above[at] = static_cast<int>(c.p05_above);
                share_median[at] = c.area_share_median_above;
                share_p05[at] = c.area_share_p05_above;
                mean[at] = c.area_mean_median;
            }
        const statistic_variables& v = statistics_[s];
        check(nc_put_var_int(id, v.median_above, median_above.data()), "median_above");
        check(nc_put_var_int(id, v.p05_above, p05_above.data()), "p05_above");
        // One id answers for all three area variables, since define_statistic defines them
        // together or not at all.
        if (v.mean_median < 0) continue;
        check(nc_put_var_double(id, v.share_median_above, share_median.data()), "area share");
        check(nc_put_var_double(id, v.share_p05_above, share_p05.data()), "area share");
        check(nc_put_var_double(id, v.mean_median, mean.data()), "area mean");
    }
}

}  // namespace calver::study
