#include "study/read/plain_row.hpp"

#include <bit>
#include <cstring>
#include <utility>

#include "app/run_file_line.hpp"
#include "app/run_state.hpp"
#include "app/table_rows.hpp"

namespace calver::study {
namespace {

using namespace app::detail;

// A comma, carriage return or tab in the columns the layout reads sends the
// line through the statement or through cooking. Sixteen columns at a time
// (the compilers' vector types); every byte up to the carriage return (NUL to
// 0x0D, tab among them) counts, which only sends a few more lines the general
// way.
using columns16 = unsigned char __attribute__((vector_size(16)));

bool separator_free(const char* p) {
    constexpr std::size_t kWidth = sizeof(columns16);
    constexpr std::size_t kLast = app::kRunFileColumns - kWidth;
    const auto test = [p](std::size_t at) {
        columns16 v;
        std::memcpy(&v, p + at, kWidth);
        return (v < '\r' + 1) | (v == ',');
    };
    auto seen = test(kLast);  // lanes of all ones where a test holds
    for (std::size_t at = 0; at < kLast; at += kWidth)
        seen |= test(at);
    word halves[2];
    std::memcpy(halves, &seen, sizeof halves);
    return (halves[0] | halves[1]) == 0;
}

// A statistic in the high lanes of x, the low lanes blank: blanks, an
// optional minus, digits, a point and three digits; or blanks alone.
[[gnu::always_inline]] inline bool statistic_lanes(word x, std::int32_t& m) {
    if (x == kBlanks) {
        m = 0;
        return true;
    }
    constexpr word kWhole = 0x00000000ffffffffu;     // lanes 0-3: blanks, sign, digits
    constexpr word kFraction = 0x8080800000000000u;  // lanes 5-7
    const word digit_marks = digit_lanes(x);
    const word digits = widen(digit_marks);
    // The lanes before the whole part's digits: blanks, the last may be a minus.
    const word before = ~digits & kWhole;
    const word blanks = kBlanks & before;
    const word minus = blanks ^ ((before ^ (before >> 8)) & (kOnes * ('-' ^ ' ')));
    const word lead = x & before;
    if ((digit_marks & kFraction) != kFraction || ((x >> 32) & 0xff) != '.' ||
        (before & (before + 1)) != 0 || (lead != blanks && lead != minus)) {
        return false;
    }
    // The digits without the point: a leading zero lane, then the whole
    // part's four lanes and the three decimals.
    const word v = (x ^ kZeros) & digits;
    const word packed = ((v & kWhole) << 8) | (v & 0xffffff0000000000u);
    const auto magnitude = static_cast<std::int32_t>(eight_digits(packed));
    m = lead != blanks ? -magnitude : magnitude;
    return app::fits_table(m);
}

// The field of `width` columns from `column`, in the high lanes of a word.
template <std::size_t column, std::size_t width>
word right_lanes(const char* p) {
    static_assert(width <= sizeof(word) && column + width >= sizeof(word));
    const word x = load(p + column + width - sizeof(word));
    if constexpr (width == sizeof(word)) {
        return x;
    } else {
        constexpr word kLow = (word{1} << (8 * (sizeof(word) - width))) - 1;
        return (x & ~kLow) | (kBlanks & kLow);
    }
}

// The six statistics, each at its columns.
template <std::size_t... s>
bool statistics_lanes(const char* p, std::int32_t* thousandths, std::index_sequence<s...>) {
    return (statistic_lanes(
                right_lanes<app::kRunFileStatisticColumn[s], app::kRunFileStatisticWidth[s]>(p),
                thousandths[s]) &&
            ...);
}

}  // namespace

bool read_plain_row(std::string_view raw, std::int32_t record, record_row& row) {
    if constexpr (std::endian::native != std::endian::little) return false;
    if (raw.size() < app::kRunFileColumns) return false;
    const char* p = raw.data();
    if (!app::read_usual_record_number(p, row.gpt) || row.gpt != record) return false;
    if (!integer_lanes(right_lanes<app::kModelColumn, app::kModelWidth>(p), row.mod) ||
        row.mod > app::kMaxModels ||
        !integer_lanes(right_lanes<app::kFirstYearColumn, app::kFirstYearWidth>(p), row.ifyr)) {
        return false;
    }
    return statistics_lanes(p, row.thousandths, std::make_index_sequence<app::kStatistics>()) &&
           separator_free(p);
}

}  // namespace calver::study
