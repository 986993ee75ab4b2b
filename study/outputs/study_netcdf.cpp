/*
 * Writes the summaries of a study's records into one netCDF-4 file through the netCDF-C library.
 * study_netcdf itself only passes calls on to its nested writer, whose constructor creates the
 * file and defines everything in it. Records then arrive one at a time through add, wait in
 * block_records_ and go out a block at a time through flush; the same add feeds the skill through
 * time, which is written at the end. A record's place along the record dimension is its order of
 * arrival, not its number. The caller adds exactly as many records as the shape announces and then
 * calls close, which writes the last block.
 */
#include "study/outputs/study_netcdf.hpp"

#include "app/run_state.hpp"
#include "study/outputs/detail/netcdf_calls.hpp"
#include "study/outputs/detail/plain_text.hpp"
#include "study/outputs/netcdf_skill.hpp"

#include <netcdf.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>

namespace calver::study {

// Turns a library status into an exception; `what` names the step or variable, so the message
// tells which call failed.
void detail::check(int status, const std::string& what) {
    if (status == NC_NOERR) {
        // Cleared after each success, so that an errno seen at a later failure does not stem from
        // a call before it.
        errno = 0;
        return;
    }
    std::string reason = nc_strerror(status);
    // HDF5 reports a failed write as its own error; the system's reason
    // (a full disk, say) is what the user can act on.
    if (status == NC_EHDFERR && (errno == ENOSPC || errno == EDQUOT || errno == EIO))
        reason += " (" + std::string(std::strerror(errno)) + ")";
    throw std::runtime_error("cannot write study.nc (" + what + "): " + reason);
}

namespace {

using detail::check;

// zlib level 1 after the byte shuffle: the values repeat along years and
// neighbouring records, so a higher level buys little and costs time.
constexpr int kDeflateLevel = 1;
// Chunks: a block of records with all their models (one record's values and
// one model's map both come from few chunks), and up to 64 years of it for
// the variables through time. A block is written whole, so the library never
// has to hold a partly written chunk. The records of a block are held until
// it is written, with the model in use in every year of the range: the
// longer the range, the fewer records a block takes (kChunkValues).
constexpr std::size_t kMostRecordsPerChunk = 512;
// Also the step of the loop over years in flush, so every write of the variables through time
// starts on a chunk boundary.
constexpr std::size_t kYearsPerChunk = 64;
// Divided by the number of years to give the records of a block: 2000 years give 524, cut to 512;
// 10000 years give 104.
constexpr std::size_t kChunkValues = std::size_t{1} << 20;
constexpr std::size_t kChunkCacheBytes = std::size_t{1} << 20;

// The index k into this array is also the index into kPartOfPercentile and along the file's
// percentile dimension, so the orders must stay the same.
constexpr std::array<double, 3> kPercentiles = {5, 50, 95};
// The file's percentiles run 5, 50, 95; the summary's values of a statistic
// run median, 5th, 95th percentile.
constexpr std::array<app::percentile_part, 3> kPartOfPercentile = {app::kP05, app::kMedian,
                                                                   app::kP95};

// Where percentile k of statistic s stands among a summary line's values.
std::size_t summary_place(std::size_t s, std::size_t k) {
    // For k = 0 this is the place of the 5th percentile, for k = 1 that of the median and for k =
    // 2 that of the 95th, whatever order the summary has them in.
    return static_cast<std::size_t>(
        app::summary_value_index(static_cast<int>(s), kPartOfPercentile[k]));
}

// Type 7 takes position 1 + (n - 1) * p: for 2400 values 1 + 2399 * 0.05 = 120.95 and 1 + 2399 *
// 0.95 = 2280.05, the gaps the text names. The numbers are spelled out here, not taken from
// app::kReplicates, so a change there needs one here.
constexpr const char* kPercentileRule =
    "Of a model's 2400 replicate values sorted ascending (positions from 1), the 5th percentile "
    "is the value at position 119, the 50th (the median) the mean of the values at positions "
    "1200 and 1201, and the 95th the value at position 2280. This differs from the defaults of "
    "numpy.quantile and of R's "
    "quantile() (type 7), which interpolate linearly: the 5th percentile of 2400 values between "
    "positions 120 and 121, the 95th between 2280 and 2281.";

// How the weights were made, in words.
std::string weight_comment(const area_weighting& weighting) {
    if (weighting.how() == area_weighting::method::cos_lat) {
        return "cos(lat): the places do not form a regular longitude-latitude grid";
    }
    // The spacing is halved because the record stands in the middle of its cell: a dlon of 0.5
    // degrees gives lon +- 0.25.
    return "the area of the record's grid cell, lon +- " + shortest_text(weighting.dlon() / 2) +
           " by lat +- " + shortest_text(weighting.dlat() / 2) +
           " degrees (clamped at the poles): R^2 * dlon * (sin(lat_top) - sin(lat_bottom)) "
           "with R = 6371 km and dlon in radians";
}

}  // namespace

// study_netcdf_absent.cpp defines the same functions and returns false here, so a program links
// one of the two files, not both.
bool netcdf_built() {
    return true;
}

// Holds the open file and the records not yet written. Between calls the first written_ records
// are in the file, block_records_ holds the ones that follow them, and there are fewer than block_
// of those.
class study_netcdf::writer {
  public:
    // years_ is declared before block_ and so is set before it divides kChunkValues; the range
    // must hold at least one year. The clamp keeps a block between 16 and 512 records: 100000
    // years would give 10 and get 16.
    writer(const std::string& path, const netcdf_shape& shape, const netcdf_provenance& provenance)
        : shape_(shape),
          years_(shape.years.size()),
          block_(std::clamp(kChunkValues / years_, std::size_t{16}, kMostRecordsPerChunk)),
          skill_(shape.years, shape.skill) {
        // A chunk may not be longer than a dimension of fixed length, so a study of 5 records gets
        // blocks of 5.
        block_ = std::min(block_, shape.records);
        // Every write covers whole chunks, so the library needs no cache to
        // gather them; its default (megabytes for each variable) would only
        // hold memory.
        check(nc_set_chunk_cache(kChunkCacheBytes, 101, 1.0f), "chunk cache");
        errno = 0;
        check(nc_create(path.c_str(), NC_NETCDF4 | NC_CLOBBER, &id_), "create");
        open_ = true;
        try {
            define(provenance);
            // Ends the definitions: chunk sizes, compression and fill values can no longer be
            // changed after this, and the data follow.
            check(nc_enddef(id_), "define");
        } catch (...) {
            nc_close(id_);  // no destructor runs for a constructor that throws
            throw;
        }
    }
    // Reached with open_ still set when close was not called or threw early. Pending records are
    // then dropped, not written, and the status is ignored because a destructor must not throw.
    ~writer() {
        if (open_) nc_close(id_);
    }

    // Copies what the file needs of the record into a new pending entry, so the caller may reuse
    // its arguments, passes the record on to the skill through time, and writes the block out once
    // it is full.
    void add(std::int32_t record, const grid_point* place, const std::vector<model_summary>& models,
             const std::vector<int>& in_use) {
        pending& p = block_records_.emplace_back();
        p.record = record;
        if (place != nullptr) p.place = *place;
        p.first_years.reserve(models.size());
        p.values.reserve(models.size());
        // No more models than the file was made for, even if a record was
        // redone with more since they were counted.
        const std::size_t kept = std::min(models.size(), shape_.models);
        // A model without a first year gets the fill value, which readers take as missing; its
        // statistics are kept all the same.
        for (std::size_t m = 0; m < kept; ++m) {
            p.first_years.push_back(models[m].first_year ? *models[m].first_year : NC_FILL_INT);
            p.values.push_back(models[m].value);
        }
        // -1 means no model in use. Years beyond the end of in_use keep it, and so does a position
        // at or past `kept`: write_years_in_use indexes p.values with these positions without a
        // check of its own.
        p.in_use.assign(years_, -1);
        for (std::size_t y = 0; y < years_ && y < in_use.size(); ++y)
            if (in_use[y] >= 0 && static_cast<std::size_t>(in_use[y]) < kept)
                p.in_use[y] = in_use[y];
        // Called for each record as it comes, independent of the blocks, and with the caller's
        // full lists instead of the shortened copies in p.
        skill_.add(in_use, models, place);
        // Equality is enough, since records come singly and flush empties the list.
        if (block_records_.size() == block_) flush();
    }

    void close() {
        // Nothing is left here when the number of records is a multiple of block_.
        if (!block_records_.empty()) flush();
        // Too few records would leave the end of the record dimension without data; flush catches
        // the opposite case of too many.
        if (written_ != shape_.records) {
            throw std::runtime_error("cannot write study.nc: " + std::to_string(written_) +
                                     " records written of " + std::to_string(shape_.records));
        }
        // Has to wait until every record has gone through skill_.add, and needs the file still
        // open.
        skill_.write(id_);
        // Cleared before nc_close, so that a failed close is not followed by a second one from the
        // destructor. The status counts here, as the library may write out data it still holds
        // when closing.
        open_ = false;
        check(nc_close(id_), "close");
    }

  private:
    // One record waiting for its block. first_years and values have the same length, at most
    // shape_.models; in_use has one entry for each year of the range, a position from 0 into
    // values or -1.
    struct pending {
        std::int32_t record = 0;
        grid_point place;
        std::vector<int> first_years;
        std::vector<std::array<float, app::kSummaryValues>> values;
        std::vector<int> in_use;
    };

    void text_attribute(int var, const char* name, const std::string& value) {
        detail::text_attribute(id_, var, name, value);
    }

    // Defines one variable and returns its id. `chunks`, when given, needs one length for each
    // dimension and also switches on the compression; without it the variable is stored
    // uncompressed in the library's default layout.
    int variable(const char* name, nc_type type, std::vector<int> dims,
                 std::vector<std::size_t> chunks = {}) {
        int var = 0;
        check(nc_def_var(id_, name, type, static_cast<int>(dims.size()), dims.data(), &var), name);
        // The library numbers variables from 0 in the order of their definition, so the last id
        // plus one is their count. flush runs through these ids.
        variables_ = var + 1;
        if (!chunks.empty()) {
            check(nc_def_var_chunking(id_, var, NC_CHUNKED, chunks.data()), name);
            check(nc_def_var_deflate(id_, var, 1, 1, kDeflateLevel), name);
        }
        return var;
    }

    // The 0 is the library's no_fill flag, so filling stays on. `value` must point to a value of
    // the variable's own type, since the library reads it as such.
    void fill(int var, const void* value) { check(nc_def_var_fill(id_, var, 0, value), "fill"); }

    // The dimensions, the attributes and the variables, in the order the
    // file lists them.
    void define(const netcdf_provenance& provenance) {
        // The ids of the dimensions are needed by every variable defined below, so they come
        // first.
        dimensions_ = define_dimensions();
        define_global_attributes(provenance);
        define_axes();
        // Where the records stand, when the study was given their places.
        std::string coordinates;
        // The string becomes the CF attribute that ties a data variable to lon and lat. It stays
        // empty without places, and the definitions below then leave the attribute out.
        if (shape_.coordinates) {
            coordinates = "lon lat";
            define_places();
        }
        define_record_values(coordinates);
        define_values_in_use(coordinates);
        // Comes after the variables defined through variable(), whose ids therefore run from 0 to
        // variables_ - 1 without a gap. It shares the year dimension with them.
        skill_.define(id_, dimensions_.year);
    }

    struct dimension_ids {
        int record = 0, model = 0, percentile = 0, year = 0;
    };

    // All lengths are fixed at creation, which is why the shape has to be known before the first
    // record. The library takes a length of 0 as an unlimited dimension, so records and models
    // must be at least 1.
    dimension_ids define_dimensions() {
        dimension_ids dims;
        check(nc_def_dim(id_, "record", shape_.records, &dims.record), "record");
        check(nc_def_dim(id_, "model", shape_.models, &dims.model), "model");
        check(nc_def_dim(id_, "percentile", kPercentiles.size(), &dims.percentile), "percentile");
        check(nc_def_dim(id_, "year", years_, &dims.year), "year");
        return dims;
    }

    void define_global_attributes(const netcdf_provenance& provenance) {
        text_attribute(NC_GLOBAL, "Conventions", "CF-1.8");
        text_attribute(NC_GLOBAL, "title", provenance.title);
        text_attribute(NC_GLOBAL, "source", provenance.source);
        text_attribute(NC_GLOBAL, "history", provenance.history);
        const int replicates = app::kReplicates;
        check(nc_put_att_int(id_, NC_GLOBAL, "replicates", NC_INT, 1, &replicates), "replicates");
        text_attribute(NC_GLOBAL, "comment",
                       "For every record (grid point) and model of a nested reconstruction, the "
                       "median and the 5th and 95th percentile over 2400 replicates of each "
                       "calibration and verification statistic, exactly as the record's summary "
                       "file prints them (three decimals). Records that failed are not here; "
                       "see study_status.csv.");
    }

    // The coordinate variables of the record, model, percentile and year.
    void define_axes() {
        // A variable with the name of its dimension is that dimension's coordinate to CF readers.
        // The record numbers are written block by block, the other three axes once by write_axes.
        record_var_ = variable("record", NC_INT, {dimensions_.record});
        text_attribute(record_var_, "long_name", "record number");
        text_attribute(record_var_, "comment",
                       "the record's number in columns 1-6 (GPT) of the run statistics files");
        model_var_ = variable("model", NC_INT, {dimensions_.model});
        text_attribute(model_var_, "long_name", "model position");
        text_attribute(model_var_, "comment",
                       "the model's line in the record's summary file, from 1; records with fewer "
                       "models hold fill values beyond their last");
        percentile_var_ = variable("percentile", NC_DOUBLE, {dimensions_.percentile});
        text_attribute(percentile_var_, "long_name", "percentile over the replicates");
        text_attribute(percentile_var_, "units", "%");
        text_attribute(percentile_var_, "comment", kPercentileRule);
        year_var_ = variable("year", NC_INT, {dimensions_.year});
        text_attribute(year_var_, "long_name", "year");
        text_attribute(year_var_, "comment",
                       "a plain year number as the run files write them (year 0 and negative "
                       "years occur), not a CF time");
    }

    // The places lie along the record dimension, as a list of points: lon and lat are not
    // dimensions of the file, and data variables refer to them by their coordinates attribute.
    void define_places() {
        lon_var_ = variable("lon", NC_DOUBLE, {dimensions_.record});
        text_attribute(lon_var_, "standard_name", "longitude");
        text_attribute(lon_var_, "long_name", "longitude");
        text_attribute(lon_var_, "units", "degrees_east");
        lat_var_ = variable("lat", NC_DOUBLE, {dimensions_.record});
        text_attribute(lat_var_, "standard_name", "latitude");
        text_attribute(lat_var_, "long_name", "latitude");
        text_attribute(lat_var_, "units", "degrees_north");
        // area_weight_var_ then stays at -1, which tells write_records_and_places to skip the
        // weights.
        if (!shape_.skill.weighting) return;
        const area_weighting& weighting = *shape_.skill.weighting;
        // A cell's area is in square kilometres, while cos(lat) is a plain number; the units
        // attribute follows this.
        const bool cells = weighting.how() == area_weighting::method::cell_area;
        area_weight_var_ = variable("area_weight", NC_DOUBLE, {dimensions_.record});
        text_attribute(area_weight_var_, "long_name", "area weight of the record");
        text_attribute(area_weight_var_, "units", cells ? "km2" : "1");
        text_attribute(area_weight_var_, "method", weighting.name());
        text_attribute(area_weight_var_, "comment", weight_comment(weighting));
        text_attribute(area_weight_var_, "coordinates", "lon lat");
    }

    // Each model's first year and statistics, by record and model.
    void define_record_values(const std::string& coordinates) {
        const std::size_t models = shape_.models;
        const int fill_int = NC_FILL_INT;
        const float fill_float = NC_FILL_FLOAT;
        // One chunk takes all models of a block of records, so flush fills whole chunks with a
        // single write.
        first_year_var_ = variable("first_year", NC_INT, {dimensions_.record, dimensions_.model},
                                   {block_, models});
        fill(first_year_var_, &fill_int);
        text_attribute(first_year_var_, "long_name", "first year of the model");
        text_attribute(first_year_var_, "comment",
                       "a plain year number as the run files write it, not a CF time");
        if (!coordinates.empty()) text_attribute(first_year_var_, "coordinates", coordinates);

        // One variable for each statistic, named in lower case. The last chunk length, 3, is the
        // whole percentile dimension.
        for (std::size_t s = 0; s < app::kStatistics; ++s) {
            const std::string name = ::calver::study::detail::ascii_lower(app::kStatisticNames[s]);
            const std::string long_name(app::kStatisticLongNames[s]);
            statistic_vars_[s] =
                variable(name.c_str(), NC_FLOAT,
                         {dimensions_.record, dimensions_.model, dimensions_.percentile},
                         {block_, models, 3});
            fill(statistic_vars_[s], &fill_float);
            text_attribute(statistic_vars_[s], "long_name", long_name);
            text_attribute(statistic_vars_[s], "units", "1");
            if (!coordinates.empty())
                text_attribute(statistic_vars_[s], "coordinates", coordinates);
        }
    }

    // The model in use and its statistics, by year and record.
    void define_values_in_use(const std::string& coordinates) {
        // A range shorter than 64 years needs a shorter chunk, because the year dimension has a
        // fixed length: 30 years give chunks of 30.
        const std::size_t years_chunk = std::min(years_, kYearsPerChunk);
        const int fill_int = NC_FILL_INT;
        const float fill_float = NC_FILL_FLOAT;
        // Year comes before record here, so the values of one year for neighbouring records lie
        // together, as a map of that year reads them.
        model_in_use_var_ = variable("model_in_use", NC_INT, {dimensions_.year, dimensions_.record},
                                     {years_chunk, block_});
        fill(model_in_use_var_, &fill_int);
        text_attribute(model_in_use_var_, "long_name", "model in use");
        text_attribute(model_in_use_var_, "comment",
                       "the position of the model the reconstruction uses in the year: the one "
                       "with the latest first year that is not after it; fill before the "
                       "record's earliest model");
        if (!coordinates.empty()) text_attribute(model_in_use_var_, "coordinates", coordinates);
        for (std::size_t s = 0; s < app::kStatistics; ++s) {
            const std::string name =
                ::calver::study::detail::ascii_lower(app::kStatisticNames[s]) + "_in_use";
            in_use_vars_[s] =
                variable(name.c_str(), NC_FLOAT,
                         {dimensions_.year, dimensions_.record, dimensions_.percentile},
                         {years_chunk, block_, 3});
            fill(in_use_vars_[s], &fill_float);
            text_attribute(in_use_vars_[s], "long_name",
                           std::string(app::kStatisticLongNames[s]) + " of the model in use");
            text_attribute(in_use_vars_[s], "units", "1");
            if (!coordinates.empty()) text_attribute(in_use_vars_[s], "coordinates", coordinates);
        }
    }

    // Writes the axes that do not depend on the records: model positions from 1, the percentiles
    // and the years.
    void write_axes() {
        std::vector<int> models(shape_.models);
        for (std::size_t m = 0; m < models.size(); ++m)
            models[m] = static_cast<int>(m + 1);
        check(nc_put_var_int(id_, model_var_, models.data()), "model");
        check(nc_put_var_double(id_, percentile_var_, kPercentiles.data()), "percentile");
        std::vector<int> years(years_);
        // Counts on through year 0: a range that starts at -2 gives -2, -1, 0, 1 and so on.
        for (std::size_t y = 0; y < years_; ++y)
            years[y] = static_cast<int>(shape_.years.first + static_cast<std::int64_t>(y));
        check(nc_put_var_int(id_, year_var_, years.data()), "year");
    }

    // Writes the records held, a block of chunks whole.
    void flush() {
        // True for the first block alone, since every flush is called with at least one record and
        // moves written_ on.
        if (written_ == 0) write_axes();
        const std::size_t n = block_records_.size();
        // Checked before any of the block is written, as its positions would run past the end of
        // the record dimension.
        if (written_ + n > shape_.records) {
            throw std::runtime_error("cannot write study.nc: more records than announced");
        }
        // Only close hands over fewer than block_ records: 1000 records in blocks of 512 end with
        // one of 488.
        if (n < block_) {
            // The last block fills its chunks only in part: the library would
            // keep each of them whole in memory until the file is closed, so
            // it writes them without a cache.
            for (int var = 0; var < variables_; ++var)
                check(nc_set_var_chunk_cache(id_, var, 0, 0, 1.0f), "chunk cache");
        }
        write_records_and_places();
        write_first_years();
        write_statistics();
        // 150 years are written as 64, 64 and 22.
        for (std::size_t y0 = 0; y0 < years_; y0 += kYearsPerChunk)
            write_years_in_use(y0, std::min(kYearsPerChunk, years_ - y0));
        // Moved on only after all the writes above, because each of them takes written_ as its
        // start along the record dimension.
        written_ += n;
        block_records_.clear();
    }

    // A record added without a place has a default grid_point in its entry; it reaches the file
    // only if the shape announces coordinates.
    void write_records_and_places() {
        const std::size_t n = block_records_.size();
        std::vector<int> ints(n);
        std::vector<double> lons(n), lats(n);
        for (std::size_t i = 0; i < n; ++i) {
            ints[i] = block_records_[i].record;
            lons[i] = block_records_[i].place.lon;
            lats[i] = block_records_[i].place.lat;
        }
        const std::size_t start1[] = {written_};
        const std::size_t count1[] = {n};
        check(nc_put_vara_int(id_, record_var_, start1, count1, ints.data()), "record");
        if (shape_.coordinates) {
            check(nc_put_vara_double(id_, lon_var_, start1, count1, lons.data()), "lon");
            check(nc_put_vara_double(id_, lat_var_, start1, count1, lats.data()), "lat");
            if (area_weight_var_ >= 0) {
                // The longitudes are already written, so their buffer is used again for the
                // weights.
                for (std::size_t i = 0; i < n; ++i)
                    lons[i] = shape_.skill.weighting->weight(block_records_[i].place);
                check(nc_put_vara_double(id_, area_weight_var_, start1, count1, lons.data()),
                      "area_weight");
            }
        }
    }

    // Builds a table of n rows by shape_.models columns, filled beforehand with the fill value.
    // With 4 models in the file, a record of 2 gives two years and two fills.
    void write_first_years() {
        const std::size_t n = block_records_.size();
        const std::size_t models = shape_.models;
        std::vector<int> ints(n * models, NC_FILL_INT);
        for (std::size_t i = 0; i < n; ++i)
            std::copy(block_records_[i].first_years.begin(), block_records_[i].first_years.end(),
                      ints.begin() + static_cast<std::ptrdiff_t>(i * models));
        const std::size_t start2[] = {written_, 0};
        const std::size_t count2[] = {n, models};
        check(nc_put_vara_int(id_, first_year_var_, start2, count2, ints.data()), "first_year");
    }

    void write_statistics() {
        const std::size_t n = block_records_.size();
        const std::size_t models = shape_.models;
        std::vector<float> floats;
        const std::size_t start3[] = {written_, 0, 0};
        const std::size_t count3[] = {n, models, 3};
        for (std::size_t s = 0; s < app::kStatistics; ++s) {
            // Refilled for each statistic, so that records with fewer models show fill values and
            // not what the statistic before left there.
            floats.assign(n * models * 3, NC_FILL_FLOAT);
            for (std::size_t i = 0; i < n; ++i) {
                const auto& values = block_records_[i].values;
                // The percentile runs fastest, then the model, then the record, as the variable's
                // dimensions are ordered. With 4 models, record 1, model 2, percentile 0 goes to
                // (1 * 4 + 2) * 3 = 18.
                for (std::size_t m = 0; m < values.size(); ++m)
                    for (std::size_t k = 0; k < 3; ++k)
                        floats[(i * models + m) * 3 + k] = values[m][summary_place(s, k)];
            }
            check(nc_put_vara_float(id_, statistic_vars_[s], start3, count3, floats.data()),
                  std::string(app::kStatisticNames[s]));
        }
    }

    // The model in use and its statistics in years y0 .. y0+ny-1.
    void write_years_in_use(std::size_t y0, std::size_t ny) {
        // flush passes at most one chunk's length of years. r0 is the block's first position along
        // the record dimension, while i counts within the block.
        const std::size_t n = block_records_.size();
        const std::size_t r0 = written_;
        std::vector<int> ints(ny * n, NC_FILL_INT);
        for (std::size_t y = 0; y < ny; ++y)
            for (std::size_t i = 0; i < n; ++i) {
                // Positions count from 0 in memory and from 1 in the file, in step with the model
                // axis: 0 is written as 1, and -1 leaves the fill value.
                const int m = block_records_[i].in_use[y0 + y];
                if (m >= 0) ints[y * n + i] = m + 1;
            }
        const std::size_t start_y2[] = {y0, r0};
        const std::size_t count_y2[] = {ny, n};
        check(nc_put_vara_int(id_, model_in_use_var_, start_y2, count_y2, ints.data()),
              "model_in_use");
        std::vector<float> floats;
        const std::size_t start_y3[] = {y0, r0, 0};
        const std::size_t count_y3[] = {ny, n, 3};
        for (std::size_t s = 0; s < app::kStatistics; ++s) {
            floats.assign(ny * n * 3, NC_FILL_FLOAT);
            for (std::size_t y = 0; y < ny; ++y)
                for (std::size_t i = 0; i < n; ++i) {
                    // add has let through only positions that exist in this record's values, so a
                    // position that is not negative can be used as it is.
                    const int m = block_records_[i].in_use[y0 + y];
                    if (m < 0) continue;
                    const auto& values = block_records_[i].values[static_cast<std::size_t>(m)];
                    // With n = 512, year 1 of the stretch, record 0 and percentile 2 go to (1 *
                    // 512 + 0) * 3 + 2 = 1538.
                    for (std::size_t k = 0; k < 3; ++k)
                        floats[(y * n + i) * 3 + k] = values[summary_place(s, k)];
                }
            check(nc_put_vara_float(id_, in_use_vars_[s], start_y3, count_y3, floats.data()),
                  std::string(app::kStatisticNames[s]) + "_in_use");
        }
    }

    netcdf_shape shape_;
    std::size_t years_;
    // Records in a block, and the chunk length along the record dimension; the two must be equal
    // for a write to cover whole chunks.
    std::size_t block_;
    int id_ = -1;
    bool open_ = false;
    // Records already in the file, which is also where the next block starts.
    std::size_t written_ = 0;
    std::vector<pending> block_records_;
    dimension_ids dimensions_;
    int variables_ = 0;
    int record_var_ = 0, model_var_ = 0, percentile_var_ = 0, year_var_ = 0;
    int lon_var_ = 0, lat_var_ = 0, first_year_var_ = 0, model_in_use_var_ = 0;
    // -1 means not defined; 0 would not do, as it is a valid variable id.
    int area_weight_var_ = -1;
    std::array<int, app::kStatistics> statistic_vars_{}, in_use_vars_{};
    netcdf_skill skill_;
};

study_netcdf::study_netcdf(const std::string& path, const netcdf_shape& shape,
                           const netcdf_provenance& provenance)
    : writer_(std::make_unique<writer>(path, shape, provenance)) {}

// Defined here, where writer is a complete type, because the unique_ptr needs that to delete it.
study_netcdf::~study_netcdf() = default;

void study_netcdf::add(std::int32_t record, const grid_point* place,
                       const std::vector<model_summary>& models, const std::vector<int>& in_use) {
    writer_->add(record, place, models, in_use);
}

// To be called once, after the last add: the file's id is not valid afterwards.
void study_netcdf::close() {
    writer_->close();
}

}  // namespace calver::study
