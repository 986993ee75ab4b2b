/*
 * Parses a --records text into single numbers and ranges, and works out which records it selects.
 * parse() fills both; covers() tests one record, while records() and absent() set them against the
 * numbers the files hold. Ranges are kept sorted and merged with a gap between neighbours, which
 * lets covers() look at a single range and absent() add up its counts without taking a number
 * twice.
 */
#include "study/read/record_selection.hpp"

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <string_view>

#include "study/failure.hpp"

namespace calver::study {
namespace {

// A whole number of digits only; false for anything else, signs included.
bool read_number(std::string_view text, std::int64_t& value) {
    // The first character is checked because from_chars would take a minus sign. Twelve digits
    // always fit in 64 bits, so a number such as 1000000 gets as far as the range refusal.
    if (text.empty() || text.size() > 12 || text.front() < '0' || text.front() > '9') return false;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Text such as 12x parses up to the x, so the end must be checked too.
    return error == std::errc() && end == text.data() + text.size();
}

study_failure refusal(std::string_view item, std::string_view why) {
    return refused("--records: '" + std::string(item) + "' " + std::string(why));
}

std::int32_t record_number(std::string_view item, std::string_view text) {
    std::int64_t value = 0;
    if (!read_number(text, value)) {
        throw refusal(item, "is neither a record number nor a range like 1-500");
    }
    // Checked before the cast, which could otherwise cut the value short.
    if (value < kFirstRecordNumber || value > kLastRecordNumber) {
        throw refusal(item, "is outside 1 to 999999, the record numbers columns 1-6 can hold");
    }
    return static_cast<std::int32_t>(value);
}

}  // namespace

record_selection record_selection::parse(const std::string& text) {
    record_selection selection;
    if (text == "all") return selection;
    selection.all_ = false;
    std::string_view rest = text;
    std::vector<std::pair<std::int32_t, std::int32_t>> ranges;
    while (true) {
        const std::size_t comma = rest.find(',');
        const std::string_view item = rest.substr(0, comma);
        // Only the first dash splits: 1-2-3 leaves 2-3 as the last number, which is refused, as is
        // the empty text before the dash in -5.
        const std::size_t dash = item.find('-');
        if (dash == std::string_view::npos) {
            selection.alone_.insert(record_number(item, item));
        } else {
            const std::int32_t first = record_number(item, item.substr(0, dash));
            const std::int32_t last = record_number(item, item.substr(dash + 1));
            if (last < first) {
                throw refusal(item, "runs backwards; write the smaller number first (" +
                                        std::to_string(last) + "-" + std::to_string(first) + ")");
            }
            ranges.emplace_back(first, last);
        }
        // Tested after the item is taken, so a trailing comma leaves an empty item, which is
        // refused.
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    std::sort(ranges.begin(), ranges.end());
    for (const auto& range : ranges) {
        auto& merged = selection.ranges_;
        // The + 1 joins ranges that touch: 1-5 and 6-9 become 1-9. The larger end is kept, so 2-4
        // after 1-9 does not shorten it.
        if (!merged.empty() && range.first <= merged.back().second + 1) {
            merged.back().second = std::max(merged.back().second, range.second);
        } else {
            merged.push_back(range);
        }
    }
    return selection;
}

bool record_selection::covers(std::int32_t record) const {
    if (all_ || alone_.count(record) != 0) return true;
    // The second number is above every range's end, so a range starting at `record` itself sorts
    // before the key. With 1-5 and 10-20, record 10 finds 10-20, and record 7 finds 1-5, which
    // ends too early.
    auto after = std::upper_bound(ranges_.begin(), ranges_.end(),
                                  std::make_pair(record, kLastRecordNumber + 1));
    return after != ranges_.begin() && std::prev(after)->second >= record;
}

std::vector<std::int32_t> record_selection::records(const std::set<std::int32_t>& held) const {
    if (all_) return {held.begin(), held.end()};
    // Numbers named alone go in whether held or not; the set drops those a range adds again.
    std::set<std::int32_t> chosen = alone_;
    for (const auto& [first, last] : ranges_) {
        for (auto it = held.lower_bound(first); it != held.end() && *it <= last; ++it)
            chosen.insert(*it);
    }
    return {chosen.begin(), chosen.end()};
}

std::int64_t record_selection::absent(const std::set<std::int32_t>& held) const {
    std::int64_t count = 0;
    for (const auto& [first, last] : ranges_) {
        std::int64_t missing = std::int64_t{last} - first + 1;
        for (auto it = held.lower_bound(first); it != held.end() && *it <= last; ++it)
            --missing;
        // Held numbers were already taken off above. For 1-10 with 2 and 3 held, and 3 and 7 named
        // alone, 10 less 2 less 1 leaves 7.
        for (auto it = alone_.lower_bound(first); it != alone_.end() && *it <= last; ++it)
            if (held.count(*it) == 0) --missing;
        count += missing;
    }
    return count;
}

}  // namespace calver::study
