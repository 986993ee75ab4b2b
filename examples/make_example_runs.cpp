// Writes an example data set for calver_summary: run statistics files in the columns the program
// reads, and the list file that names them. The defaults make the small example that
// run_example.sh analyses; --total-size with --record-position end makes benchmark sets in which
// the program has to read nearly all of every file before it reaches the record.
//
// The record to analyse gets freshly drawn values for every line, from its own seeded stream, so
// its summary depends only on the seed, the models and the replicates: a benchmark set of any size
// summarises to the same numbers as the small example. The other records are copies of a pool of
// replicate groups with the record and replicate numbers written in, so that gigabytes are written
// at the speed of the disk. With --coords the other records stand on a grid instead, and copy
// the pool of their place's level of skill with the first years of their nests written in, so
// that both change smoothly from place to place.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "example_options.hpp"
#include "example_places.hpp"
#include "example_values.hpp"
#include "run_file_lines.hpp"

namespace {

using namespace calver::examples;

constexpr std::size_t line_bytes = run_line_length + 1;
constexpr int pool_groups = 256;

// Models start in different years, 25 years apart for a dozen models, closer for more, so that
// every model still covers the whole instrumental period.
int first_year_of(int model, int models) {
    const int step = models > 1 ? std::min(25, 275 / (models - 1)) : 25;
    return 1650 + step * (model - 1);
}

// Later-starting models keep more tree-ring series as predictors.
int predictors_of(int model, int models) {
    return 3 + (40 * (model - 1)) / std::max(1, models - 1);
}

// The record numbers in file order: the other records counted up from 1, skipping the target,
// and the target's block placed where it was asked for.
std::vector<int> record_order(const example_options& options) {
    std::vector<int> order;
    for (int number = 1; static_cast<int>(order.size()) < options.records - 1; ++number) {
        if (number != options.target_record) order.push_back(number);
    }
    std::size_t target_index = 0;
    switch (options.position) {
        case record_position::start:
            target_index = 0;
            break;
        case record_position::middle:
            target_index = order.size() / 2;
            break;
        case record_position::end:
            target_index = order.size();
            break;
    }
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(target_index), options.target_record);
    return order;
}

// As many records as make about `total_bytes` over all run files, at least one.
int records_for_size(const example_options& options, std::uint64_t total_bytes) {
    const std::uint64_t headers = static_cast<std::uint64_t>(options.files) * line_bytes;
    const std::uint64_t per_record = static_cast<std::uint64_t>(options.replicates) *
                                     static_cast<std::uint64_t>(options.models) * line_bytes;
    const std::uint64_t body = total_bytes > headers ? total_bytes - headers : 0;
    const std::uint64_t records = (body + per_record / 2) / per_record;
    return static_cast<int>(std::clamp<std::uint64_t>(records, 1, 999999));
}

// The replicates of one file: a consecutive share, the first files taking one more when the
// replicates do not divide evenly.
struct replicate_range {
    int first;  // numbered from 1 over all files
    int count;
};

replicate_range replicates_of_file(int file, int files, int replicates) {
    const int share = replicates / files;
    const int surplus = replicates % files;
    return {1 + file * share + std::min(file, surplus), share + (file < surplus ? 1 : 0)};
}

std::string run_file_name(int file) {
    char name[32];
    std::snprintf(name, sizeof name, "calver_run_%02d.txt", file + 1);
    return name;
}

// Buffered writing of whole lines to one file, with the failure reported by name.
class line_file {
  public:
    explicit line_file(const std::filesystem::path& path)
        : path_(path), file_(std::fopen(path.string().c_str(), "wb")) {
        if (file_ == nullptr) fail("cannot create");
        buffer_.reserve(capacity);
    }
    line_file(const line_file&) = delete;
    line_file& operator=(const line_file&) = delete;
    ~line_file() {
        if (file_ != nullptr) std::fclose(file_);
    }

    // Appends the line and its line feed; returns the line's first character, so that fields
    // can still be written into it.
    char* append(std::string_view line) {
        if (buffer_.size() + line.size() + 1 > capacity) flush();
        const std::size_t start = buffer_.size();
        buffer_.append(line);
        buffer_.push_back('\n');
        return buffer_.data() + start;
    }

    void close() {
        flush();
        const int result = std::fclose(file_);
        file_ = nullptr;
        if (result != 0) fail("cannot write");
    }

  private:
    static constexpr std::size_t capacity = std::size_t{4} << 20;

    void flush() {
        if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
            fail("cannot write");
        }
        buffer_.clear();
    }

    [[noreturn]] void fail(const char* what) const {
        throw std::runtime_error(std::string(what) + " " + path_.string() + ": " +
                                 std::strerror(errno));
    }

    std::filesystem::path path_;
    std::FILE* file_;
    std::string buffer_;
};

// The records' places: by record number, the index of each on the grid.
std::vector<int> sorted_records(std::vector<int> records) {
    std::sort(records.begin(), records.end());
    return records;
}

class run_set_writer {
  public:
    run_set_writer(const example_options& options, const std::vector<int>& records)
        : options_(options), target_source_(options.seed) {
        for (int model = 1; model <= options.models; ++model) {
            target_skills_.push_back(model_skill(target_source_, model, options.models));
        }
        if (options.coords_name.empty()) {
            fill_pool();
        } else {
            places_ = sorted_records(records);
        }
    }

    void write_run_file(int file, const std::vector<int>& records) {
        line_file out(std::filesystem::path(options_.folder) / run_file_name(file));
        out.append(run_file_header());
        const replicate_range range = replicates_of_file(file, options_.files, options_.replicates);
        for (const int record : records) {
            if (record == options_.target_record) {
                write_target_block(out, range);
            } else if (!places_.empty()) {
                write_place_block(out, record, file);
            } else {
                write_pool_block(out, record, range);
            }
        }
        out.close();
    }

  private:
    int models() const { return options_.models; }

    // The other records draw from their own stream, so the target's values never depend on them.
    void fill_pool() {
        value_source source(options_.seed ^ 0x9e3779b9u);
        std::vector<double> skills;
        for (int model = 1; model <= models(); ++model) {
            skills.push_back(model_skill(source, model, models()));
        }
        const int groups = std::min(pool_groups, options_.replicates);
        for (int group = 0; group < groups; ++group) {
            for (int model = 1; model <= models(); ++model) {
                pool_.push_back(format_run_line(
                    0, draw_run_line(source, group + 1, model, first_year_of(model, models()),
                                     predictors_of(model, models()), skills[model - 1])));
            }
        }
    }

    void write_target_block(line_file& out, replicate_range range) {
        for (int replicate = range.first; replicate < range.first + range.count; ++replicate) {
            for (int model = 1; model <= models(); ++model) {
                out.append(format_run_line(
                    options_.target_record,
                    draw_run_line(target_source_, replicate, model, first_year_of(model, models()),
                                  predictors_of(model, models()), target_skills_[model - 1])));
            }
        }
    }

    // Each record starts at its own place in the pool, so neighbouring blocks differ.
    void write_pool_block(line_file& out, int record, replicate_range range) {
        const std::size_t groups = pool_.size() / static_cast<std::size_t>(models());
        for (int replicate = range.first; replicate < range.first + range.count; ++replicate) {
            const std::size_t group =
                (static_cast<std::size_t>(replicate) + static_cast<std::size_t>(record) * 37) %
                groups;
            for (int model = 0; model < models(); ++model) {
                char* line = out.append(pool_[group * static_cast<std::size_t>(models()) +
                                              static_cast<std::size_t>(model)]);
                put_right_aligned(line + record_column - 1, record_width, record);
                put_right_aligned(line + replicate_column - 1, replicate_width, replicate);
            }
        }
    }

    // A record on the grid: copies from the pool of its place's skill, with its nests moved.
    void write_place_block(line_file& out, int record, int file) {
        const auto at = std::lower_bound(places_.begin(), places_.end(), record);
        const place where = place_of(static_cast<int>(at - places_.begin()));
        const std::vector<std::string>& pool = pool_of_level(skill_level(where));
        const int earlier = nest_years_earlier(where);
        const replicate_range range = replicates_of_file(file, options_.files, options_.replicates);
        const std::size_t groups = pool.size() / static_cast<std::size_t>(models());
        for (int replicate = range.first; replicate < range.first + range.count; ++replicate) {
            const std::size_t group =
                (static_cast<std::size_t>(replicate) + static_cast<std::size_t>(record) * 37) %
                groups;
            for (int model = 0; model < models(); ++model) {
                char* line = out.append(pool[group * static_cast<std::size_t>(models()) +
                                             static_cast<std::size_t>(model)]);
                put_right_aligned(line + record_column - 1, record_width, record);
                put_right_aligned(line + replicate_column - 1, replicate_width, replicate);
                put_right_aligned(line + first_year_column - 1, first_year_width,
                                  first_year_of(model + 1, models()) - earlier);
            }
        }
    }

    // The pool of replicate groups of one level of skill, drawn when first needed from a stream
    // of its own; every level shifts the same mean skills of the models, so that neighbouring
    // levels differ by their shift alone.
    const std::vector<std::string>& pool_of_level(int level) {
        std::vector<std::string>& pool = level_pools_[level];
        if (!pool.empty()) return pool;
        if (place_skills_.empty()) {
            value_source skill_source(options_.seed ^ 0x9e3779b9u);
            for (int model = 1; model <= models(); ++model)
                place_skills_.push_back(model_skill(skill_source, model, models()));
        }
        value_source source(options_.seed ^ (0x85ebca6bu * static_cast<std::uint32_t>(level + 1)));
        std::vector<double> skills;
        for (int model = 1; model <= models(); ++model)
            skills.push_back(place_skills_[model - 1] + level_shift(level));
        const int groups = std::min(pool_groups, options_.replicates);
        for (int group = 0; group < groups; ++group) {
            for (int model = 1; model <= models(); ++model) {
                pool.push_back(format_run_line(
                    0, draw_run_line(source, group + 1, model, first_year_of(model, models()),
                                     predictors_of(model, models()), skills[model - 1])));
            }
        }
        return pool;
    }

    const example_options& options_;
    value_source target_source_;
    std::vector<int> places_;  // the record numbers in the grid's order, with --coords
    std::map<int, std::vector<std::string>> level_pools_;
    std::vector<double> place_skills_;  // the models' mean skill before a place's shift
    std::vector<double> target_skills_;
    std::vector<std::string> pool_;
};

void write_list_file(const example_options& options) {
    line_file list(std::filesystem::path(options.folder) / options.list_name);
    for (int file = 0; file < options.files; ++file)
        list.append(run_file_name(file));
    list.close();
}

// The records' places on the grid, in the order of their numbers.
void write_coordinates_file(const example_options& options, const std::vector<int>& records) {
    const std::vector<int> sorted = sorted_records(records);
    line_file grid(std::filesystem::path(options.folder) / options.coords_name);
    grid.append("record lon lat");
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        const place where = place_of(static_cast<int>(i));
        char text[64];
        std::snprintf(text, sizeof text, "%d %.1f %.1f", sorted[i], where.lon, where.lat);
        grid.append(text);
    }
    grid.close();
}

void make_example_runs(example_options options) {
    if (options.total_bytes) options.records = records_for_size(options, *options.total_bytes);
    for (int file = 0; file < options.files; ++file) {
        if (run_file_name(file) == options.list_name) {
            throw std::invalid_argument("--list names one of the run files");
        }
    }
    if (!options.coords_name.empty() && options.records > places_on_grid) {
        throw std::invalid_argument("--coords places at most " + std::to_string(places_on_grid) +
                                    " records, down to the south pole");
    }
    std::filesystem::create_directories(options.folder);
    const std::vector<int> records = record_order(options);
    run_set_writer writer(options, records);
    for (int file = 0; file < options.files; ++file)
        writer.write_run_file(file, records);
    write_list_file(options);
    if (!options.coords_name.empty()) write_coordinates_file(options, records);
}

}  // namespace

int main(int argc, char** argv) {
    example_options options;
    try {
        options = parse_example_options(std::vector<std::string_view>(argv + 1, argv + argc));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_example_runs: %s\n%.*s", error.what(),
                     static_cast<int>(example_usage.size()), example_usage.data());
        return 2;
    }
    if (options.help) {
        std::fwrite(example_usage.data(), 1, example_usage.size(), stdout);
        return 0;
    }
    try {
        make_example_runs(options);
    } catch (const std::invalid_argument& error) {
        std::fprintf(stderr, "make_example_runs: %s\n", error.what());
        return 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_example_runs: %s\n", error.what());
        return 1;
    }
    return 0;
}
