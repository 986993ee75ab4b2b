#include "study/outputs/study_files.hpp"

#include <fcntl.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <cmath>
#include <ctime>
#include <memory>
#include <optional>
#include <set>

#include "app/run_state.hpp"
#include "study/folder/descriptor.hpp"
#include "study/folder/durable_write.hpp"
#include "study/folder/folder_layout.hpp"
#include "study/outputs/area_weights.hpp"
#include "study/outputs/coordinates.hpp"
#include "study/outputs/skill_through_time.hpp"
#include "study/outputs/study_netcdf.hpp"
#include "study/outputs/summary_values.hpp"

namespace calver::study {
namespace {

// What the study files need to know before their first row: the most models
// of any record and the range of the models' first years.
struct study_extent {
    std::size_t models = 0;
    std::optional<year_range> first_years;
};

study_extent extent_of(const study_dir& dir, const std::set<std::int32_t>& completed) {
    study_extent extent;
    for (std::int32_t record : completed) {
        const std::vector<model_summary> models = parse_summary(dir.read_summary(record));
        extent.models = std::max(extent.models, models.size());
        for (const model_summary& model : models) {
            if (!model.first_year) continue;
            if (!extent.first_years)
                extent.first_years = year_range{*model.first_year, *model.first_year};
            extent.first_years->first = std::min(extent.first_years->first, *model.first_year);
            extent.first_years->last = std::max(extent.first_years->last, *model.first_year);
        }
    }
    return extent;
}

std::optional<year_range> years_of(const study_settings& settings, const study_extent& extent) {
    if (settings.years) return settings.years;
    if (!extent.first_years) return std::nullopt;
    year_range years = *extent.first_years;
    // A study whose models begin further apart than a range can hold keeps
    // its latest years, where most records have a model in use.
    if (static_cast<std::int64_t>(years.last) - years.first >= kMostYears)
        years.first = years.last - kMostYears + 1;
    return years;
}

// A record's place, null without coordinates or when they do not place it
// (a completed record always has one with them).
const grid_point* place_of(const coordinate_table* coordinates, std::int32_t record) {
    if (coordinates == nullptr) return nullptr;
    auto at = coordinates->find(record);
    return at != coordinates->end() ? &at->second : nullptr;
}

const grid_point* place_of(const std::optional<coordinate_table>& coordinates,
                           std::int32_t record) {
    return place_of(coordinates ? &*coordinates : nullptr, record);
}

// The settings of the skill through time: the regions, and with coordinates
// the weighting of the completed records' places.
skill_settings skill_settings_of(const study_settings& settings,
                                 const std::set<std::int32_t>& completed) {
    skill_settings skill;
    skill.threshold = settings.threshold.value_or(0.0);
    std::vector<grid_point> places;
    bool north = false, south = false, east_to_360 = false;
    if (settings.coordinates) {
        for (std::int32_t record : completed) {
            const grid_point* place = place_of(settings.coordinates, record);
            if (place == nullptr) continue;
            places.push_back(*place);
            (place->lat < 0.0 ? south : north) = true;
            east_to_360 = east_to_360 || place->lon > 180.0;
        }
        skill.weighting = area_weighting::of(places);
    }
    skill.regions = study_regions(settings.regions.value_or(std::vector<region>{}), north && south,
                                  east_to_360);
    return skill;
}

std::string place_fields(const std::optional<coordinate_table>& coordinates, std::int32_t record) {
    if (!coordinates) return {};
    const grid_point* place = place_of(coordinates, record);
    if (place == nullptr) return ",,";
    std::string fields = ",";
    fields += shortest_text(place->lon);
    fields += ',';
    fields += shortest_text(place->lat);
    return fields;
}

// The status rows: every record once, in order, those the run files hold and
// any other that has an outcome (a record named alone that no run file holds
// fails).
status_counts write_status_rows(study_dir::replacement& out, const std::vector<std::int32_t>& held,
                                const std::map<std::int32_t, int>& models_of,
                                const std::map<std::int32_t, failed_record>& failed) {
    std::set<std::int32_t> rows(held.begin(), held.end());
    for (const auto& entry : models_of)
        rows.insert(entry.first);
    for (const auto& entry : failed)
        rows.insert(entry.first);

    out.put(status_csv_header());
    status_counts counts;
    for (std::int32_t record : rows) {
        if (auto done = models_of.find(record); done != models_of.end()) {
            ++counts.ok;
            out.put(std::to_string(record) + ",ok," + std::to_string(done->second) + ",\n");
        } else if (auto failure = failed.find(record); failure != failed.end()) {
            ++counts.failed;
            const failed_record& f = failure->second;
            out.put(std::to_string(record) + ",failed," +
                    (f.models < 0 ? "" : std::to_string(f.models)) + "," + csv_field(f.message) +
                    "\n");
        } else {
            ++counts.missing;
            out.put(std::to_string(record) + ",missing,,\n");
        }
    }
    return counts;
}

// What study.nc is made of.
struct netcdf_contents {
    netcdf_shape shape;
    netcdf_provenance provenance;
    const std::set<std::int32_t>* records = nullptr;
    const coordinate_table* coordinates = nullptr;  // null without coordinates
};

void write_netcdf(const study_dir& dir, study_netcdf& file, const netcdf_contents& contents) {
    const grid_point unknown{std::nan(""), std::nan("")};
    for (std::int32_t record : *contents.records) {
        const std::vector<model_summary> models = parse_summary(dir.read_summary(record));
        // With coordinates, a record they do not place is at an unknown place.
        const grid_point* place = place_of(contents.coordinates, record);
        if (contents.coordinates != nullptr && place == nullptr) place = &unknown;
        file.add(record, place, models,
                 models_in_use(first_years_of(models), contents.shape.years));
    }
    file.close();
}

[[noreturn]] void cannot_start(int error) {
    throw std::runtime_error(std::string("cannot start writing ") + kNetcdfName + ": " +
                             std::strerror(error));
}

// study.nc, written by a child process under a temporary name while this one
// writes the CSV files, and put in place with them. The HDF5 library beneath
// netCDF cannot be trusted after a failed write (a full disk leaves a file it
// crashes on at exit), so it never runs in this process.
class netcdf_process {
  public:
    netcdf_process(study_dir& dir, const netcdf_contents& contents)
        : dir_(dir), temporary_(dir.names().temporary(kNetcdfName)) {
        int pipe_ends[2];
        if (::pipe2(pipe_ends, O_CLOEXEC) != 0) cannot_start(errno);
        descriptor read_end(pipe_ends[0]);
        descriptor write_end(pipe_ends[1]);
        std::fflush(nullptr);
        // The child starts with every page this process holds: memory freed
        // here but kept by the allocator (the run files' indexes) would count
        // twice.
        ::malloc_trim(0);
        pid_ = ::fork();
        if (pid_ < 0) cannot_start(errno);
        if (pid_ == 0) {
            read_end.close();
            std::string message;
            // The file is this process's own (a private temporary name), so
            // HDF5's file locking guards nothing, and it fails on NFS and
            // Lustre mounts without flock.
            ::setenv("HDF5_USE_FILE_LOCKING", "FALSE", 1);
            try {
                // Never destroyed: after a failed write, closing the file
                // would have the library flush it again (and it may crash
                // there); the parent removes what is left.
                auto* file = new study_netcdf(dir.path() + "/" + temporary_, contents.shape,
                                              contents.provenance);
                write_netcdf(dir, *file, contents);
                ::_exit(0);
            } catch (const std::exception& e) {
                message = e.what();
            }
            (void)write_whole(write_end.get(), message);
            ::_exit(1);
        }
        write_end.close();
        message_ = std::move(read_end);
    }
    ~netcdf_process() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            wait_for_child();
        }
        if (!done_) ::unlinkat(dir_.descriptor(), temporary_.c_str(), 0);
    }
    netcdf_process(const netcdf_process&) = delete;
    netcdf_process& operator=(const netcdf_process&) = delete;

    // Waits for the file; throws std::runtime_error when it was not written.
    void finish() {
        if (pid_ < 0) throw std::runtime_error(std::string("cannot write ") + kNetcdfName);
        // What the child said before it ended; a read error leaves what came.
        std::string message;
        (void)read_whole(message_.get(), message);
        const int status = wait_for_child();
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
        if (message.empty()) {
            message = std::string("cannot write ") + kNetcdfName + ": its writer " +
                      (WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status))
                                           : "failed");
        }
        throw std::runtime_error(message);
    }

    void commit() {
        flush_entry(dir_.descriptor(), temporary_);
        atomic_replace(dir_.descriptor(), temporary_, kNetcdfName, dir_.names().aside(kNetcdfName));
        done_ = true;
    }

  private:
    int wait_for_child() {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        return status;
    }

    study_dir& dir_;
    std::string temporary_;
    pid_t pid_ = -1;
    descriptor message_;  // the pipe the child reports its reason through
    bool done_ = false;
};

std::string utc_now() {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// What study.nc is made of, for a study with completed records, models and
// years.
netcdf_contents netcdf_contents_of(const std::set<std::int32_t>& completed, std::size_t models,
                                   const std::optional<coordinate_table>& coordinates,
                                   year_range years, const skill_settings& skill,
                                   const study_provenance& provenance) {
    netcdf_contents contents;
    contents.shape.records = completed.size();
    contents.shape.models = models;
    contents.shape.coordinates = coordinates.has_value();
    contents.shape.years = years;
    contents.shape.skill = skill;
    contents.provenance.title = "Calibration and verification skill over " +
                                std::to_string(app::kReplicates) +
                                " replicates, per record: " + provenance.list_file;
    contents.provenance.source = "calver_study " CALVER_VERSION;
    contents.provenance.history = utc_now() + ": " + provenance.command;
    contents.records = &completed;
    contents.coordinates = coordinates ? &*coordinates : nullptr;
    return contents;
}

// Waits for study.nc and puts it in place; where there is none (not started,
// or `failure` already), an earlier one is removed, since it would no longer
// describe the folder. Why study.nc is not there, or "".
std::string finish_netcdf(study_dir& dir, std::optional<netcdf_process>& netcdf,
                          std::string failure) {
    try {
        if (netcdf) {
            netcdf->finish();
            netcdf->commit();
            return failure;
        }
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (::unlinkat(dir.descriptor(), kNetcdfName, 0) != 0 && errno != ENOENT) {
        if (!failure.empty()) failure += "; ";
        failure +=
            std::string("cannot remove the earlier ") + kNetcdfName + ": " + std::strerror(errno);
    } else if (!failure.empty()) {
        flush_folder_if_possible(dir.descriptor());
    }
    return failure;
}

// The settings given now, each written as the file the study keeps it in,
// to be put in place with the study files.
std::vector<std::unique_ptr<study_dir::replacement>> kept_settings(study_dir& dir,
                                                                   const study_settings& settings) {
    std::vector<std::unique_ptr<study_dir::replacement>> kept;
    if (!settings.keep) return kept;
    const auto keep = [&](const char* name, const std::string& text) {
        kept.push_back(std::make_unique<study_dir::replacement>(dir, name));
        kept.back()->put(text);
    };
    if (settings.coordinates) keep(kCoordinatesName, coordinates_csv(*settings.coordinates));
    if (settings.years) keep(kYearsName, year_range_text(*settings.years) + "\n");
    if (settings.regions) keep(kRegionsName, regions_text(*settings.regions));
    if (settings.threshold) keep(kThresholdName, shortest_text(*settings.threshold) + "\n");
    return kept;
}

}  // namespace

study_files_written write_study_files(study_dir& dir, const std::vector<std::int32_t>& held,
                                      const study_settings& settings,
                                      const study_provenance& provenance,
                                      const std::map<std::int32_t, failed_record>& unkept) {
    const std::set<std::int32_t> completed = dir.completed_records();
    std::map<std::int32_t, failed_record> failed = dir.failures();
    for (const auto& [record, failure] : unkept)
        failed.insert({record, failure});
    const std::optional<coordinate_table>& coordinates = settings.coordinates;
    const study_extent extent = extent_of(dir, completed);
    const std::optional<year_range> years = years_of(settings, extent);

    study_dir::replacement summary_csv(dir, kSummaryCsv);
    summary_csv.put(summary_csv_header(coordinates.has_value()));
    const skill_settings skill_setting = skill_settings_of(settings, completed);
    std::optional<skill_by_year> skill;
    if (years) skill.emplace(*years, skill_setting);
    std::optional<netcdf_process> netcdf;
    std::string netcdf_failure;
    if (netcdf_built() && !completed.empty() && extent.models > 0 && years) {
        try {
            netcdf.emplace(dir, netcdf_contents_of(completed, extent.models, coordinates, *years,
                                                   skill_setting, provenance));
        } catch (const std::exception& e) {
            netcdf_failure = e.what();
        }
    }

    std::map<std::int32_t, int> models_of;
    for (std::int32_t record : completed) {
        const std::vector<model_summary> models = parse_summary(dir.read_summary(record));
        models_of[record] = static_cast<int>(models.size());
        summary_csv.put(summary_csv_rows(record, place_fields(coordinates, record), models));
        if (years)
            skill->add(models_in_use(first_years_of(models), *years), models,
                       place_of(coordinates, record));
    }

    study_dir::replacement status_csv(dir, kStatusCsv);
    const status_counts counts = write_status_rows(status_csv, held, models_of, failed);
    study_dir::replacement skill_csv(dir, kSkillByYearCsv);
    skill_csv.put(skill ? skill->csv_text() : skill_by_year_csv_header());
    // What was given now is kept with the files that carry it.
    std::vector<std::unique_ptr<study_dir::replacement>> kept = kept_settings(dir, settings);

    for (const auto& [record, failure] : failed) {
        // Completed since it failed; a run stopped between the two left this.
        if (completed.count(record) != 0) dir.forget_failure(record);
    }
    // The CSV files go in place on their own: study.nc, written by another
    // library in another process, may fail where they do not.
    summary_csv.commit();
    status_csv.commit();
    skill_csv.commit();
    for (const auto& file : kept)
        file->commit();

    return {counts, finish_netcdf(dir, netcdf, netcdf_failure)};
}

}  // namespace calver::study
