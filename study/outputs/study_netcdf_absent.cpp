// The netCDF writer of a build without the netCDF-C library: it writes
// nothing, and says so to whoever asks.

#include <stdexcept>

#include "study/outputs/study_netcdf.hpp"

namespace calver::study {

bool netcdf_built() {
    return false;
}

class study_netcdf::writer {};

study_netcdf::study_netcdf(const std::string&, const netcdf_shape&, const netcdf_provenance&) {
    throw std::runtime_error("this calver_study was built without the netCDF-C library");
}

study_netcdf::~study_netcdf() = default;

void study_netcdf::add(std::int32_t, const grid_point*, const std::vector<model_summary>&,
                       const std::vector<int>&) {}

void study_netcdf::close() {}

}  // namespace calver::study
