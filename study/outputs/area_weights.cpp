/*
 * Decides how much area each place of a study stands for. area_weighting::of looks for a regular
 * spacing in the longitudes and the latitudes separately; when both have one, weight() gives the
 * area of a grid cell in square kilometres, otherwise the cosine of the latitude. The two scales
 * differ, so only weights from one weighting can be added or compared.
 */
#include "study/outputs/area_weights.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace calver::study {
namespace {

constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;

}  // namespace

std::optional<double> lattice_step(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    if (values.size() < 2) return std::nullopt;
    double smallest = values[1] - values[0];
    for (std::size_t i = 2; i < values.size(); ++i)
        smallest = std::min(smallest, values[i] - values[i - 1]);
    const double span = values.back() - values.front();
    // Values 0, 1, 2, 4 have a smallest gap of 1 and a span of 4, so 4 steps. Their 5 lattice
    // points are at most twice the 4 values, and the gap at 3 is allowed.
    const double steps = std::round(span / smallest);
    // Scattered places written to a few decimals stand on a lattice too, one
    // far finer than they fill.
    if (steps + 1.0 > 2.0 * static_cast<double>(values.size())) return std::nullopt;
    const double step = span / steps;
    // Places written to a few decimals of an inexact step (1/3 degree as
    // 0.3333) miss the lattice by that rounding.
    const double tolerance = 1e-3 * step;
    for (double value : values) {
        const double offset = value - values.front();
        if (std::abs(offset - std::round(offset / step) * step) > tolerance) return std::nullopt;
    }
    return step;
}

area_weighting area_weighting::of(const std::vector<grid_point>& places) {
    std::vector<double> lons, lats;
    lons.reserve(places.size());
    lats.reserve(places.size());
    for (const grid_point& place : places) {
        lons.push_back(place.lon);
        lats.push_back(place.lat);
    }
    area_weighting weighting;
    const std::optional<double> dlon = lattice_step(std::move(lons));
    const std::optional<double> dlat = lattice_step(std::move(lats));
    if (dlon && dlat) {
        weighting.how_ = method::cell_area;
        weighting.dlon_ = *dlon;
        weighting.dlat_ = *dlat;
    }
    return weighting;
}

double area_weighting::weight(const grid_point& place) const {
    if (how_ == method::cos_lat) return std::cos(place.lat * kRadiansPerDegree);
    // A cell centred on the pole is cut there: latitude 90 with a spacing of 2 reaches from 89 to
    // 90, not to 91.
    const double top = std::min(place.lat + dlat_ / 2.0, 90.0) * kRadiansPerDegree;
    const double bottom = std::max(place.lat - dlat_ / 2.0, -90.0) * kRadiansPerDegree;
    return kEarthRadiusKm * kEarthRadiusKm * (dlon_ * kRadiansPerDegree) *
           (std::sin(top) - std::sin(bottom));
}

std::string area_weighting::name() const {
    return how_ == method::cell_area ? "cell_area" : "cos_lat";
}

}  // namespace calver::study
