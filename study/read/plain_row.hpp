#pragma once
// The usual row of a run file read straight from its fixed columns: nearly
// every line of a real file is a row of the record being read, with no comma,
// carriage return or tab before its last column, its numbers right-justified
// and its statistics written with three decimals. Such a line is read here in
// a few word-wide steps, as whole thousandths; every other line (and every
// line this reading does not recognise) is left to the general reading
// (app::read_block_line), which alone decides what it is.

#include <cstdint>
#include <string_view>

#include "study/read/record_rows.hpp"

namespace calver::study {

// True when `raw` (a line without its line feed, not cooked) is a row of
// `record` that the general reading takes as a row with every statistic a
// plain decimal the tables show as it is, and gives the same numbers: the
// record number, the model (at most kMaxModels), its first year and each
// statistic as a whole number of thousandths. False says nothing about the
// line.
bool read_plain_row(std::string_view raw, std::int32_t record, record_row& row);

}  // namespace calver::study
