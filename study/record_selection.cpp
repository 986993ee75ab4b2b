#include "study/record_selection.hpp"

#include <charconv>
#include <stdexcept>
#include <string_view>

namespace calver::study {
namespace {

// More records than a study of grid points has; a typo such as 1-10000000
// should not fill the memory.
constexpr std::int64_t kMostRecords = 1'000'000;

// A whole record number: an optional minus and digits, within 32 bits.
bool read_number(std::string_view text, std::int32_t& value) {
    if (text.empty()) return false;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::optional<std::set<std::int32_t>> parse_record_selection(const std::string& text) {
    if (text == "all") return std::nullopt;
    std::set<std::int32_t> records;
    std::string_view rest = text;
    auto bad = [&](std::string_view item) {
        return std::invalid_argument("--records: '" + std::string(item) +
                                     "' is neither a record number nor a range like 1-500");
    };
    if (rest.empty()) throw bad(rest);
    while (true) {
        std::size_t comma = rest.find(',');
        std::string_view item = rest.substr(0, comma);
        // A range is "A-B"; a minus that starts a number is its sign.
        std::size_t dash = item.find('-', 1);
        std::int32_t first = 0, last = 0;
        if (dash == std::string_view::npos) {
            if (!read_number(item, first)) throw bad(item);
            last = first;
        } else if (!read_number(item.substr(0, dash), first) ||
                   !read_number(item.substr(dash + 1), last) || last < first) {
            throw bad(item);
        }
        if (static_cast<std::int64_t>(last) - first + static_cast<std::int64_t>(records.size()) >=
            kMostRecords) {
            throw std::invalid_argument("--records: '" + text + "' selects more than " +
                                        std::to_string(kMostRecords) + " records");
        }
        for (std::int64_t r = first; r <= last; ++r)
            records.insert(static_cast<std::int32_t>(r));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return records;
}

}  // namespace calver::study
