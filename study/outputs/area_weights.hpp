#pragma once
// How much of the Earth a record stands for, so that shares of skill are
// shares of area rather than of records. Places on a regular longitude-latitude
// grid stand for their cells: lon +- dlon/2 by lat +- dlat/2 (clamped at the
// poles), of area R^2 * dlon * (sin(lat_top) - sin(lat_bottom)) in km^2.
// Scattered places are weighted by the cosine of their latitude.

#include <optional>
#include <string>
#include <vector>

#include "study/outputs/coordinates.hpp"

namespace calver::study {

// The Earth's mean radius.
inline constexpr double kEarthRadiusKm = 6371.0;

class area_weighting {
  public:
    enum class method { cell_area, cos_lat };

    // The weighting of `places`: cell areas when they stand on a regular
    // grid (at least two longitudes and two latitudes, all at whole steps of
    // one spacing from the first, filling at least half of the steps their
    // span holds), cos(latitude) otherwise.
    static area_weighting of(const std::vector<grid_point>& places);

    double weight(const grid_point& place) const;

    method how() const { return how_; }
    // "cell_area" or "cos_lat", as the files say.
    std::string name() const;
    // The grid's spacing in degrees (cell_area only).
    double dlon() const { return dlon_; }
    double dlat() const { return dlat_; }

  private:
    method how_ = method::cos_lat;
    double dlon_ = 0, dlat_ = 0;
};

// The spacing of a regular lattice that `values` stand on (see
// area_weighting::of), or nothing.
std::optional<double> lattice_step(std::vector<double> values);

}  // namespace calver::study
