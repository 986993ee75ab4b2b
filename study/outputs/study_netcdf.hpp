#pragma once
// DIR/study.nc: the study's summaries as one CF-1.8 netCDF-4 file, for the
// readers that map gridded data (xarray, R's ncdf4, Panoply, CDO). The records
// are handed over one at a time in ascending order and written in blocks, so
// a study of any size is written in bounded memory.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "study/outputs/coordinates.hpp"
#include "study/outputs/skill_through_time.hpp"
#include "study/outputs/summary_values.hpp"

namespace calver::study {

// Whether this build writes netCDF files (the netCDF-C library was found).
bool netcdf_built();

struct netcdf_shape {
    std::size_t records = 0;  // the completed records, at least 1
    std::size_t models = 0;   // the most models of any of them, at least 1
    bool coordinates = false;
    year_range years;
    // The skill through time: its threshold, regions and weighting.
    skill_settings skill;
};

// The global attributes that describe where the file comes from.
struct netcdf_provenance {
    std::string title;
    std::string source;   // the program and its version
    std::string history;  // when, and the command
};

class study_netcdf {
  public:
    // Creates the file at `path` (replacing one that is there) and defines
    // its dimensions, variables and attributes. Throws std::runtime_error
    // with the library's reason on failure, as every member does.
    study_netcdf(const std::string& path, const netcdf_shape& shape,
                 const netcdf_provenance& provenance);
    ~study_netcdf();
    study_netcdf(const study_netcdf&) = delete;
    study_netcdf& operator=(const study_netcdf&) = delete;

    // The next record: its number, its place (null without coordinates), its
    // models and, for each year of the range, the position of the model in
    // use (-1 before its earliest model).
    void add(std::int32_t record, const grid_point* place, const std::vector<model_summary>& models,
             const std::vector<int>& in_use);

    // Writes what is pending and closes the file.
    void close();

  private:
    class writer;
    std::unique_ptr<writer> writer_;
};

}  // namespace calver::study
