#pragma once
// The netCDF-C calls of study.nc's writer, with the library's status turned
// into an exception that says what was being written.

#include <netcdf.h>

#include <string>

namespace calver::study::detail {

// Throws std::runtime_error naming `what` and the library's reason (with the
// system's, for a write HDF5 failed) unless `status` is NC_NOERR.
void check(int status, const std::string& what);

inline void text_attribute(int id, int var, const char* name, const std::string& value) {
    check(nc_put_att_text(id, var, name, value.size(), value.c_str()), name);
}

inline void double_attribute(int id, int var, const char* name, double value) {
    check(nc_put_att_double(id, var, name, NC_DOUBLE, 1, &value), name);
}

}  // namespace calver::study::detail
