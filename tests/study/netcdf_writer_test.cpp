// The netCDF writer over many blocks of records: every value read back where
// it belongs, through block and chunk edges, the last block in part, and a
// range of years long enough to make the blocks small.

#include "study/outputs/study_netcdf.hpp"

#include <netcdf.h>

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "support/scratch_dir.hpp"

namespace calver::study {
namespace {

struct writer_case {
    const char* name;
    std::size_t records;
    year_range years;
};

// Record r (numbered 10, 20, ...) has 3 models, every third record 2; model m
// begins in year 1000 + 37 r' + 40 m (r' its position), so that the model in
// use changes inside year chunks; its values are distinct numbers.
constexpr std::size_t kModels = 3;

std::vector<model_summary> models_of(std::size_t i) {
    std::vector<model_summary> models(i % 3 == 2 ? 2 : 3);
    for (std::size_t m = 0; m < models.size(); ++m) {
        models[m].first_year = static_cast<std::int32_t>(1000 + (37 * i) % 200 + 40 * m);
        for (std::size_t k = 0; k < app::kSummaryValues; ++k)
            models[m].value[k] = static_cast<float>(i) + 0.001f * static_cast<float>(100 * m + k);
    }
    return models;
}

void PrintTo(const writer_case& c, std::ostream* os) {
    *os << c.name;
}

class NetcdfWriter : public ::testing::TestWithParam<writer_case> {};

TEST_P(NetcdfWriter, EveryValueWhereItBelongs) {
    const writer_case& c = GetParam();
    testing::scratch_dir dir;
    const std::string path = dir.file("study.nc");
    netcdf_shape shape;
    shape.records = c.records;
    shape.models = kModels;
    shape.coordinates = true;
    shape.years = c.years;
    {
        study_netcdf file(path, shape, {"title", "source", "history"});
        for (std::size_t i = 0; i < c.records; ++i) {
            const auto models = models_of(i);
            const grid_point place{-180.0 + 0.25 * static_cast<double>(i),
                                   0.001 * static_cast<double>(i)};
            file.add(static_cast<std::int32_t>(10 * (i + 1)), &place, models,
                     models_in_use(first_years_of(models), c.years));
        }
        file.close();
    }

    int id = 0;
    ASSERT_EQ(nc_open(path.c_str(), NC_NOWRITE, &id), NC_NOERR);
    auto var = [&](const char* name) {
        int v = -1;
        EXPECT_EQ(nc_inq_varid(id, name, &v), NC_NOERR) << name;
        return v;
    };
    const std::size_t years = c.years.size();
    std::vector<int> records(c.records), first_years(c.records * kModels),
        in_use(years * c.records);
    std::vector<double> lons(c.records);
    std::vector<float> vce(c.records * kModels * 3), vce_in_use(years * c.records * 3);
    ASSERT_EQ(nc_get_var_int(id, var("record"), records.data()), NC_NOERR);
    ASSERT_EQ(nc_get_var_double(id, var("lon"), lons.data()), NC_NOERR);
    ASSERT_EQ(nc_get_var_int(id, var("first_year"), first_years.data()), NC_NOERR);
    ASSERT_EQ(nc_get_var_float(id, var("vce"), vce.data()), NC_NOERR);
    ASSERT_EQ(nc_get_var_int(id, var("model_in_use"), in_use.data()), NC_NOERR);
    ASSERT_EQ(nc_get_var_float(id, var("vce_in_use"), vce_in_use.data()), NC_NOERR);
    nc_close(id);

    // VCE is statistic 5: median at 15, 5th percentile at 16, 95th at 17.
    const std::size_t place_of_quantile[3] = {16, 15, 17};
    int mismatches = 0;
    auto expect = [&](bool same, const std::string& what) {
        if (!same && ++mismatches <= 10) ADD_FAILURE() << what;
    };
    for (std::size_t i = 0; i < c.records; ++i) {
        const auto models = models_of(i);
        const std::string at = "record position " + std::to_string(i);
        expect(records[i] == static_cast<int>(10 * (i + 1)), at + ": record number");
        expect(lons[i] == -180.0 + 0.25 * static_cast<double>(i), at + ": lon");
        for (std::size_t m = 0; m < kModels; ++m) {
            const bool has = m < models.size();
            expect(first_years[i * kModels + m] == (has ? *models[m].first_year : NC_FILL_INT),
                   at + ": first_year of model " + std::to_string(m));
            for (std::size_t q = 0; q < 3; ++q)
                expect(vce[(i * kModels + m) * 3 + q] ==
                           (has ? models[m].value[place_of_quantile[q]] : NC_FILL_FLOAT),
                       at + ": vce of model " + std::to_string(m));
        }
        const std::vector<int> use = models_in_use(first_years_of(models), c.years);
        for (std::size_t y = 0; y < years; ++y) {
            const std::string when =
                at + ", year " + std::to_string(c.years.first + static_cast<int>(y));
            expect(in_use[y * c.records + i] == (use[y] < 0 ? NC_FILL_INT : use[y] + 1),
                   when + ": model_in_use");
            for (std::size_t q = 0; q < 3; ++q)
                expect(vce_in_use[(y * c.records + i) * 3 + q] ==
                           (use[y] < 0 ? NC_FILL_FLOAT
                                       : models[static_cast<std::size_t>(use[y])]
                                             .value[place_of_quantile[q]]),
                       when + ": vce_in_use");
        }
    }
    EXPECT_EQ(mismatches, 0);
}

INSTANTIATE_TEST_SUITE_P(Shapes, NetcdfWriter,
                         ::testing::Values(writer_case{"one_record", 1, {1000, 1300}},
                                           // Two whole blocks of 512 and a last one in part; year
                                           // chunks of 64 and a last one in part.
                                           writer_case{"blocks_of_512", 1100, {990, 1290}},
                                           // 20,000 years: blocks of 52 records, the last in part.
                                           writer_case{
                                               "long_range_small_blocks", 130, {-8000, 11999}}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace calver::study
