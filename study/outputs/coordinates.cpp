#include "study/outputs/coordinates.hpp"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "study/outputs/detail/plain_text.hpp"
#include "study/outputs/given_file.hpp"
#include "study/read/record_selection.hpp"

namespace calver::study {
namespace {

// Separators some files use that a coordinates file does not.
constexpr std::string_view kOtherSeparators = ";|:";

// A column name of a header line: a word, not a number (nor "nan" or "inf").
bool is_name(std::string_view field) {
    if (field.empty()) return false;
    const auto first = static_cast<unsigned char>(field.front());
    if (!std::isalpha(first) && first != '_' && first != '"') return false;
    std::string text(field);
    char* end = nullptr;
    std::strtod(text.c_str(), &end);
    return end != text.c_str() + text.size();
}

// The decimals a number was written with; nothing for an exponent form.
std::optional<int> decimals_of(std::string_view field) {
    if (field.find_first_of("eE") != std::string_view::npos) return std::nullopt;
    std::size_t point = field.find('.');
    if (point == std::string_view::npos) return 0;
    return static_cast<int>(field.size() - point - 1);
}

// A longitude east of 180 as the same meridian west of 0, rounded to the
// decimals it was written with so that 359.9 becomes -0.1, not
// -0.10000000000002274.
double western_longitude(double lon, std::string_view field) {
    double west = lon - 360.0;
    std::optional<int> decimals = decimals_of(field);
    if (!decimals || *decimals > 15) return west;
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", *decimals, west);
    return std::strtod(text, nullptr);
}

// Where a header line puts each column, by its names; the usual order when it
// does not name them.
struct column_places {
    std::size_t record = 0, lon = 1, lat = 2;
};

column_places places_for(std::size_t count, const std::vector<std::string_view>* names) {
    column_places places;
    if (count == 2) places = {0, 0, 1};
    if (names == nullptr) return places;
    std::optional<std::size_t> lon, lat;
    for (std::size_t i = 0; i < names->size(); ++i) {
        std::string name = detail::ascii_lower((*names)[i]);
        if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
            name = name.substr(1, name.size() - 2);
        if (name == "lon" || name == "longitude" || name == "long" || name == "x") lon = i;
        if (name == "lat" || name == "latitude" || name == "y") lat = i;
    }
    if (!lon || !lat || *lon == *lat) return places;
    places.lon = *lon;
    places.lat = *lat;
    if (count == 3) places.record = 3 - *lon - *lat;
    return places;
}

// The lines of a coordinates file in turn: a header line of column names
// first or none, then lines of values all of one form.
class coordinates_reader {
  public:
    explicit coordinates_reader(const std::string& name) : name_(name) {}

    void line(std::string_view line) {
        ++line_number_;
        if (const std::size_t at = line.find_first_of(kOtherSeparators);
            at != std::string_view::npos) {
            throw fail("fields separated by '" + std::string(1, line[at]) +
                       "': separate them by blanks, tabs or commas");
        }
        auto fields = detail::fields_of(line, true);
        if (!fields) throw fail("a comma with no value beside it");
        if (fields->empty()) {
            if (blank_line_ == 0) blank_line_ = line_number_;
            return;
        }
        if (!all_numbers(*fields)) {
            take_header(std::move(*fields), line);
            return;
        }
        check_form(*fields);
        if (form_ == 2 && blank_line_ != 0) {
            throw refused(name_ + ", line " + std::to_string(blank_line_) +
                          ": a blank line among \"lon lat\" lines, whose line numbers "
                          "are the record numbers");
        }
        blank_line_ = 0;
        ++data_lines_;
        add_place(record_of(*fields), *fields);
    }

    coordinate_table finish() {
        if (table_.empty()) throw refused(name_ + " holds no coordinates");
        // A file of longitudes from 0 to 360 keeps them; one that mixes the
        // two conventions has them all from -180 to 180.
        if (any_west_)
            for (const auto& [record, lon] : western_)
                table_[record].lon = lon;
        return std::move(table_);
    }

  private:
    study_failure fail(const std::string& why) const {
        return refused(name_ + ", line " + std::to_string(line_number_) + ": " + why);
    }

    static bool all_numbers(const std::vector<std::string_view>& fields) {
        bool numbers = true;
        for (std::string_view field : fields)
            numbers = numbers && detail::number_of(field).has_value();
        return numbers;
    }

    // A line of column names before the first values; any other line that
    // is not all numbers is refused.
    void take_header(std::vector<std::string_view> fields, std::string_view line) {
        bool names = true;
        for (std::string_view field : fields)
            names = names && is_name(field);
        if (names && form_ == 0 && !header_ && (fields.size() == 2 || fields.size() == 3)) {
            header_ = std::move(fields);
            blank_line_ = 0;
            return;
        }
        throw fail("not numbers: \"" + std::string(line) + "\"");
    }

    // The first line of values sets the form; every later one must keep it.
    void check_form(const std::vector<std::string_view>& fields) {
        if (form_ == 0) {
            if (fields.size() != 2 && fields.size() != 3) {
                throw fail("expected \"record lon lat\" or \"lon lat\", found " +
                           std::to_string(fields.size()) + " fields");
            }
            if (header_ && header_->size() != fields.size()) {
                throw fail("the header names " + std::to_string(header_->size()) +
                           " columns, this line has " + std::to_string(fields.size()));
            }
            form_ = fields.size();
            places_ = places_for(form_, header_ ? &*header_ : nullptr);
        } else if (fields.size() != form_) {
            throw fail("expected " + std::to_string(form_) +
                       " fields as on the lines before, found " + std::to_string(fields.size()));
        }
    }

    std::int32_t record_of(const std::vector<std::string_view>& fields) const {
        if (form_ == 3) {
            auto number = detail::whole_int32(fields[places_.record]);
            if (!number || *number < kFirstRecordNumber || *number > kLastRecordNumber) {
                throw fail("the record number \"" + std::string(fields[places_.record]) +
                           "\" is not a whole number from 1 to 999999");
            }
            return *number;
        }
        if (data_lines_ > kLastRecordNumber) throw fail("more than 999999 records");
        return static_cast<std::int32_t>(data_lines_);
    }

    void add_place(std::int32_t record, const std::vector<std::string_view>& fields) {
        const std::string_view lon_field = fields[places_.lon];
        const std::string_view lat_field = fields[places_.lat];
        double lon = *detail::number_of(lon_field);
        double lat = *detail::number_of(lat_field);
        if (lat < -90.0 || lat > 90.0) {
            throw fail("latitude " + std::string(lat_field) + " is outside -90 to 90");
        }
        if (lon < -180.0 || lon > 360.0) {
            throw fail("longitude " + std::string(lon_field) + " is outside -180 to 360");
        }
        if (lon > 180.0) western_[record] = western_longitude(lon, lon_field);
        if (lon < 0.0) any_west_ = true;
        if (auto [at, fresh] = line_of_.emplace(record, line_number_); !fresh) {
            throw fail("record " + std::to_string(record) + " given twice (first on line " +
                       std::to_string(at->second) + ")");
        }
        table_[record] = {lon, lat};
    }

    const std::string& name_;
    coordinate_table table_;
    std::map<std::int32_t, long> line_of_;    // for a record given twice
    std::map<std::int32_t, double> western_;  // longitudes east of 180, as west of 0
    bool any_west_ = false;
    std::optional<std::vector<std::string_view>> header_;
    std::size_t form_ = 0;  // fields per line: 3 with record numbers, 2 bare
    column_places places_;
    long line_number_ = 0;
    long data_lines_ = 0;
    long blank_line_ = 0;  // a blank line among bare lines would shift their numbers
};

}  // namespace

coordinate_table parse_coordinates(std::string_view text, const std::string& name) {
    coordinates_reader reader(name);
    detail::for_each_line(text, [&](std::string_view line) { reader.line(line); });
    return reader.finish();
}

coordinate_table read_coordinates(const std::string& path) {
    return parse_coordinates(read_given_file(path, "coordinates"), path);
}

std::string records_without_coordinates(const coordinate_table& table,
                                        const std::vector<std::int32_t>& records,
                                        const std::string& name) {
    constexpr std::size_t kNamed = 5;
    std::vector<std::int32_t> without;
    for (std::int32_t record : records)
        if (table.count(record) == 0) without.push_back(record);
    if (without.empty()) return {};
    std::string text = name + " has no coordinates for " + std::to_string(without.size()) +
                       " of the study's " + std::to_string(records.size()) + " complete records: ";
    for (std::size_t i = 0; i < without.size() && i < kNamed; ++i)
        text += (i == 0 ? "" : ", ") + std::to_string(without[i]);
    if (without.size() > kNamed) text += ", ...";
    return text;
}

std::string shortest_text(double value) {
    char text[64];
    auto [end, error] = std::to_chars(text, text + sizeof text, value);
    (void)error;  // 64 characters hold every double
    return std::string(text, end);
}

std::string coordinates_csv(const coordinate_table& table) {
    std::string text = "record,lon,lat\n";
    for (const auto& [record, point] : table)
        text += std::to_string(record) + "," + shortest_text(point.lon) + "," +
                shortest_text(point.lat) + "\n";
    return text;
}

}  // namespace calver::study
