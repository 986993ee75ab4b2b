#pragma once
// The free-form integer read, one record at a time and with no unit: what the
// read decides for each record it meets. read_free_integer (statements.hpp)
// reads records and acts on these results.

#include <cstdint>
#include <string_view>

namespace calver::textio {

enum class free_integer_scan {
    value,         // a value was read into the target
    keep_target,   // a null value ("," or "/" first, or a repeat prefix with no value)
    blank_record,  // nothing but blanks: the read goes on with the next record
    illegal,       // "Illegal character in numeric input"
};

// Looks for the value in one cooked record: blanks are skipped; "," or "/"
// first leave the target alone; otherwise the value runs to the next blank,
// "," or "/" and is an optional repeat prefix "r*" (r a positive count) and an
// integer field. `value` is written only for free_integer_scan::value.
free_integer_scan parse_free_integer(std::string_view record, std::int32_t& value);

}  // namespace calver::textio
