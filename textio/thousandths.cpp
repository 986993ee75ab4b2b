/*
 * Turns a fixed-column numeric field into whole thousandths, refusing shapes it does not handle.
 */
#include "textio/thousandths.hpp"

#include "textio/detail/plain_decimal.hpp"

namespace calver::textio {

bool read_thousandths(std::string_view field, std::int64_t& m) {
    if (field.find_first_not_of(' ') == std::string_view::npos) {
        m = 0;  // a blank field reads as zero
        return true;
    }
    detail::plain_decimal d;
    if (!detail::scan_plain_decimal(field, d) || d.digits == 0 || d.digits > 12 ||
        d.fraction_digits > 3) {
        return false;
    }
    auto mantissa = static_cast<std::int64_t>(d.mantissa);
    // Scales to three decimals: 1.5 has mantissa 15 and one fraction digit, giving 1500. Without a
    // point the digits already count thousandths.
    if (d.point) {
        for (int i = d.fraction_digits; i < 3; ++i)
            mantissa *= 10;
    }
    m = d.negative ? -mantissa : mantissa;
    return true;
}

}  // namespace calver::textio
