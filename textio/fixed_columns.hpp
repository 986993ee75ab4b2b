#pragma once
// Fields at fixed columns of a record, taken without the statement
// interpreter: for the hot paths that read millions of lines. An input
// statement takes a numeric field of width W at its position, fewer columns
// where the record ends before (the rest count as blanks), and a comma ends a
// field early and moves every later field. A record with no comma in the
// columns a layout reads therefore yields exactly these fields; one with a
// comma there must go through the statement.

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace calver::textio {

// Whether the first `columns` characters of `record` hold no comma.
inline bool comma_free(std::string_view record, std::size_t columns) {
    return record.substr(0, std::min(columns, record.size())).find(',') == std::string_view::npos;
}

// The field of `width` columns from 0-based `position`, as a statement takes
// it from a record with no comma in the way.
inline std::string_view column_field(std::string_view record, std::size_t position,
                                     std::size_t width) {
    if (position >= record.size()) return {};
    return record.substr(position, std::min(width, record.size() - position));
}

}  // namespace calver::textio
