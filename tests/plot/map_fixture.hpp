#pragma once
// Study folders the map tests write: study_summary.csv with places (two
// models per record, 1650 and 1750; the map's default is the second) and,
// where asked, coordinates.csv.

#include <optional>
#include <string>
#include <vector>

namespace calver::testing {

struct grid_record {
    int record;
    std::string lon, lat;  // as the files give them
    // The VCE median of the latest model in thousandths; none: the record's
    // value is NaN. Its 5th percentile is 100 below.
    std::optional<long> vce;
};

// The records on the grid `lons` x `lats` (record numbers from 1, row by
// row from the first latitude), each value from `value(lon, lat)`.
std::vector<grid_record> grid_records(const std::vector<double>& lons,
                                      const std::vector<double>& lats,
                                      long (*value)(double lon, double lat));

// A longitude or latitude as the study writes it: as short as reads back.
std::string degrees_text(double degrees);

std::string study_summary_csv(const std::vector<grid_record>& records);
std::string coordinates_csv(const std::vector<grid_record>& records);

// `from` to `to` in steps of `step`, both ends included.
std::vector<double> steps(double from, double to, double step);

}  // namespace calver::testing
