/*
 * Builds grids of records and renders them as the CSV texts of a study folder, without touching
 * the disk. Axis values made by steps() go into grid_records(), which turns each place into text
 * once and asks the callback for its value. Both CSV functions print that stored text unchanged,
 * so the two files of one study agree on its places.
 */
#include "map_fixture.hpp"

#include <charconv>
#include <cmath>

#include "support/expected_text.hpp"

namespace calver::testing {

std::string degrees_text(double degrees) {
    char text[64];
    // to_chars gives the shortest digits that read back to the same double and writes no
    // terminating null, so the string is built up to the end pointer.
    const auto end = std::to_chars(text, text + sizeof text, degrees).ptr;
    return std::string(text, end);
}

std::vector<double> steps(double from, double to, double step) {
    std::vector<double> out;
    // Rounding keeps the last value when the division lands just under a whole number: -112 to
    // -110 by 0.5 gives n = 4, so five values.
    const long n = std::lround((to - from) / step);
    for (long i = 0; i <= n; ++i)
        out.push_back(from + static_cast<double>(i) * step);
    return out;
}

std::vector<grid_record> grid_records(const std::vector<double>& lons,
                                      const std::vector<double>& lats,
                                      long (*value)(double lon, double lat)) {
    std::vector<grid_record> records;
    for (double lat : lats)
        for (double lon : lons)
            records.push_back({static_cast<int>(records.size()) + 1, degrees_text(lon),
                               degrees_text(lat), value(lon, lat)});
    return records;
}

std::string study_summary_csv(const std::vector<grid_record>& records) {
    std::string csv = "record,lon,lat,model,first_year,statistic,median,p05,p95\n";
    for (const grid_record& r : records) {
        for (int m = 1; m <= 2; ++m) {
            for (const std::string& name : kStatisticNames) {
                std::string median = decimal(100 * m), p05 = decimal(100 * m - 100),
                            p95 = decimal(100 * m + 100);
                // Only the VCE of model 2 takes numbers from the record; the other rows depend on
                // the model alone.
                if (name == "VCE" && m == 2) {
                    median = r.vce ? decimal(*r.vce) : "NaN";
                    p05 = r.vce ? decimal(*r.vce - 100) : "NaN";
                }
                csv += std::to_string(r.record) + "," + r.lon + "," + r.lat + "," +
                       std::to_string(m) + "," + std::to_string(1550 + 100 * m) + "," + name + "," +
                       median + "," + p05 + "," + p95 + "\n";
            }
        }
    }
    return csv;
}

std::string coordinates_csv(const std::vector<grid_record>& records) {
    std::string csv = "record,lon,lat\n";
    for (const grid_record& r : records)
        csv += std::to_string(r.record) + "," + r.lon + "," + r.lat + "\n";
    return csv;
}

}  // namespace calver::testing
