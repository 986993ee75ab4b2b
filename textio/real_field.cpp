/*
 * Converts between floats and decimal fields of a given width and number of decimals. For output,
 * format_real scales the value to one digit before the point, develops eight digits, rounds them
 * as a string and lays them out, or fills the field with asterisks when they do not fit. For
 * input, parse_real_field tries the plain shape first and then the general reading. Both readings
 * gather an integer mantissa and share one scaling function.
 */
#include "textio/real_field.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "textio/detail/plain_decimal.hpp"
#include "textio/detail/powers_of_ten.hpp"

namespace calver::textio {
namespace {

// Digit arrays are used from index 1, hence their size of kDigits + 1.
constexpr int kDigits = 8;

double power_of_ten(int k) {
    return k <= 308 ? detail::powers_of_ten[k] : std::numeric_limits<double>::infinity();
}

std::uint64_t bits_of(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

void fill(char* out, int count, char c) {
    if (count > 0) std::memset(out, c, static_cast<std::size_t>(count));
}

// Eight truncated decimal digits of y (1 <= y < 10), taken from y in binary
// fixed point with 60 fraction bits, where multiplying by ten is exact.
void develop_digits(double y, int digits[kDigits + 1]) {
    std::uint64_t b = bits_of(y);
    int exponent = static_cast<int>((b >> 52) & 0x7ff) - 1023;
    std::uint64_t mantissa = (b & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    // For y from 1 up to 10 the exponent is 0 to 3, so the 53-bit mantissa moves left by at most
    // 11 and just fits 64 bits.
    int shift = exponent + 8;  // y * 2^60 = mantissa * 2^(exponent - 52 + 60)
    std::uint64_t fixed = shift >= 0 ? mantissa << shift : mantissa >> -shift;
    constexpr std::uint64_t kFractionMask = (std::uint64_t{1} << 60) - 1;
    digits[1] = static_cast<int>(fixed >> 60);
    std::uint64_t fraction = fixed & kFractionMask;
    for (int i = 2; i <= kDigits; ++i) {
        // The fraction is below 2^60, so ten times it stays below 2^64; the bits above the 60th
        // are the next digit.
        fraction *= 10;
        digits[i] = static_cast<int>(fraction >> 60);
        fraction &= kFractionMask;
    }
}

// `word` must have at least three characters; with a minus the field needs four columns.
void write_special(bool negative, const char* word, int width, char* out) {
    int length = 3 + (negative ? 1 : 0);
    if (width < length) {
        fill(out, width, '*');
        return;
    }
    fill(out, width - length, ' ');
    char* p = out + (width - length);
    if (negative) *p++ = '-';
    std::memcpy(p, word, 3);
}

}  // namespace

void format_real(float value, int width, int decimals, char* out) {
    std::uint32_t fbits;
    std::memcpy(&fbits, &value, sizeof fbits);
    bool negative = (fbits >> 31) != 0;
    if ((fbits & 0x7fffffffu) == 0) negative = false;  // minus zero shows as zero
    if (std::isinf(value)) return write_special(negative, "INF", width, out);
    if (std::isnan(value)) return write_special(negative, "NaN", width, out);

    const int d = decimals;
    const int avail = negative ? width - 1 : width;
    int digits[kDigits + 1] = {};
    int p = 0;
    double y = std::fabs(static_cast<double>(value));
    if (y != 0.0) {
        std::int32_t biased = static_cast<std::int32_t>((bits_of(y) >> 52) & 0x7ff);
        // Estimates the decimal exponent from the binary one: 19728 / 65536 is close to log10(2),
        // and 20181744 is 1023 * 19728, which removes the bias. The estimate can be one too low,
        // which the test against 10 corrects: 12.5 gives k = 0, then y = 1.25 and p = 2.
        std::int32_t k = (biased * 19728 - 20181744) >> 16;  // arithmetic shift
        if (k > 0) y = y / power_of_ten(k);
        if (k < 0) y = y * power_of_ten(-k);
        if (y < 10.0) {
            p = k + 1;
        } else {
            y = y / 10.0;
            p = k + 2;
        }
        develop_digits(y, digits);
    }

    // Half up on the digit string, at the 8th digit at the latest.
    int shown = p + d;
    // p is the number of digits before the point, zero or negative for small values, so `shown`
    // counts the digits to print and r is the first one dropped. 12.5 with no decimals has r = 3,
    // whose digit 5 turns 12 into 13. A negative `shown` is too small to round up.
    if (shown >= 0) {
        int r = shown + 1 < kDigits ? shown + 1 : kDigits;
        if (digits[r] >= 5) {
            digits[r] = 0;
            int i = r - 1;
            while (i >= 1 && ++digits[i] == 10)
                digits[i--] = 0;
            // The carry ran out at the front: 9.96 with one decimal becomes 10.0, so the digits
            // restart at 1 and the point moves right.
            if (i == 0) {
                digits[1] = 1;
                for (int j = 2; j <= kDigits; ++j)
                    digits[j] = 0;
                ++p;
            }
        }
    }
    // Places past the eighth digit print as 0.
    auto digit = [&](int i) { return static_cast<char>('0' + (i <= kDigits ? digits[i] : 0)); };

    // Columns left before the point once the sign, the point and the decimals are set aside.
    int e = avail - d - 1;
    if (p + d <= 0) {
        // Rounds to zero: no sign, a leading zero when there is room for one.
        int lead = e > 0 ? width - d - 2 : width - d - 1;
        // The column kept for a minus turns into a blank: -0.001 as f6.2 gives two blanks and
        // "0.00".
        if (lead < 0 || lead + (e > 0 ? 2 : 1) + d != width) return fill(out, width, '*');
        fill(out, lead, ' ');
        char* q = out + lead;
        if (e > 0) *q++ = '0';
        *q++ = '.';
        fill(q, d, '0');
        return;
    }
    char* q = out;
    // 12.5 as f7.3 starts with e = 3, less two digits leaves one blank, then "12.500".
    if (p >= 1) {
        e -= p;
        if (e < 0) return fill(out, width, '*');
        fill(q, e, ' ');
        q += e;
        if (negative) *q++ = '-';
        for (int i = 1; i <= p; ++i)
            *q++ = digit(i);
        *q++ = '.';
        for (int i = p + 1; i <= p + d; ++i)
            *q++ = digit(i);
        return;
    }
    if (e < 0) return fill(out, width, '*');
    // The zero before the point is optional: 0.05 prints as ".05" in f3.2 and as " 0.05" in f5.2.
    if (e > 0) {
        fill(q, e - 1, ' ');
        q += e - 1;
    }
    if (negative) *q++ = '-';
    if (e > 0) *q++ = '0';
    *q++ = '.';
    // p is zero or negative here, so -p zeros stand between the point and the first digit.
    fill(q, -p, '0');
    q += -p;
    for (int i = 1; i <= d + p; ++i)
        *q++ = digit(i);
}

namespace {

double scale_by_power_of_ten(std::uint64_t mantissa, int t) {
    double v = static_cast<double>(mantissa);
    // Returning early keeps a zero with a huge exponent from becoming zero times infinity, which
    // is NaN.
    if (mantissa == 0) return v;
    // Split in two because the table ends at 10^308: t = -310 divides by 10^3 and then by 10^307.
    if (t < -307) {
        v = v / power_of_ten(-t - 307);
        return v / power_of_ten(307);
    }
    // Divides instead of multiplying by a negative power, since 0.001 has no exact double while
    // 1000 has.
    if (t < 0) return v / power_of_ten(-t);
    if (t > 0) return v * power_of_ten(t);
    return v;
}

// The shape every table field has, blanks, an optional sign, digits with at
// most one point, blanks: converted in one pass. Anything else (embedded blanks,
// exponents, infinities, long digit strings) is left to the general reading,
// which gives the same value for these fields.
bool parse_plain_decimal(std::string_view field, int decimals, float& value) {
    detail::plain_decimal d;
    // Eighteen digits always fit the 64-bit mantissa, which the scan itself does not check.
    if (!detail::scan_plain_decimal(field, d) || d.digits > 18) return false;
    // A point in the field overrides `decimals`: with 3 decimals "12345" reads as 12.345, but
    // "12.5" stays 12.5.
    float f = static_cast<float>(
        scale_by_power_of_ten(d.mantissa, -(d.point ? d.fraction_digits : decimals)));
    value = d.negative ? -f : f;
    return true;
}

}  // namespace

bool parse_real_field(std::string_view field, int decimals, float& value) {
    if (parse_plain_decimal(field, decimals, value)) return true;
    const char* c = field.data();
    const char* const end = c + field.size();
    // Skipping blanks here makes them vanish anywhere in the field: "1 2.5" reads as 12.5.
    auto next = [&]() -> int {  // next non-blank character, or -1 at the end
        while (c < end && *c == ' ')
            ++c;
        return c < end ? static_cast<unsigned char>(*c++) : -1;
    };

    int ch = next();
    if (ch < 0) {
        value = 0.0f;
        return true;
    }
    bool negative = false;
    if (ch == '+' || ch == '-') {
        negative = ch == '-';
        ch = next();
    }
    // The first letter alone decides; what follows it is not looked at.
    if (ch == 'I' || ch == 'i' || ch == 'N' || ch == 'n') {
        float special = (ch == 'I' || ch == 'i') ? std::numeric_limits<float>::infinity()
                                                 : std::numeric_limits<float>::quiet_NaN();
        value = negative ? -special : special;
        return true;
    }

    constexpr std::uint64_t kAccumulateLimit = 1844674407370955161u;  // ~1.8e18
    std::uint64_t mantissa = 0;
    int shift = 0;  // digits dropped before the point
    int fraction_digits = 0;
    bool point = false;
    for (; ch >= 0; ch = next()) {
        if (ch >= '0' && ch <= '9') {
            // Below the limit one more digit cannot overflow 64 bits. Later digits before the
            // point only raise `shift`, and those after it are dropped: 1 with twenty zeros stops
            // at 10^19 with shift 1.
            if (mantissa < kAccumulateLimit) {
                mantissa = mantissa * 10 + static_cast<unsigned>(ch - '0');
                if (point) ++fraction_digits;
            } else if (!point) {
                ++shift;
            }
        } else if (ch == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }

    int exponent = 0;
    if (ch >= 0) {
        // An exponent: a letter E or D with an optional sign, or a sign alone.
        bool exponent_negative = false;
        if (ch == 'E' || ch == 'e' || ch == 'D' || ch == 'd') {
            ch = next();
            if (ch == '+' || ch == '-') {
                exponent_negative = ch == '-';
                ch = next();
            }
        } else if (ch == '+' || ch == '-') {
            // "1.5-3" comes through here and reads as 0.0015.
            exponent_negative = ch == '-';
            ch = next();
        } else {
            return false;
        }
        for (; ch >= 0; ch = next()) {
            if (ch < '0' || ch > '9') return false;
            // Stops growing below 1000000, so a long exponent cannot overflow the int, while its
            // remaining digits are still checked.
            if (exponent < 100000) exponent = exponent * 10 + (ch - '0');
        }
        if (exponent_negative) exponent = -exponent;
    }

    // `decimals` applies to a field without a point even when it has an exponent: "125E2" with 1
    // decimal has t = 1 and reads as 1250, the same as "12.5E2".
    int t = exponent + shift - (point ? fraction_digits : decimals);
    double v = scale_by_power_of_ten(mantissa, t);
    float f = static_cast<float>(v);
    value = negative ? -f : f;
    return true;
}

}  // namespace calver::textio
