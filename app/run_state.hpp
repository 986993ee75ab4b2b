#pragma once
// The whole state of one summary run, in fixed-size storage that lives from the
// start of the run to its end. The phases hand over only through this state and
// the tables they leave on disk; none of them allocates.

#include <cstdint>

#include "textio/text_buffer.hpp"

namespace calver::app {

inline constexpr int kMaxRunFiles = 32;
inline constexpr int kMaxModels = 100;
inline constexpr int kMaxRows = 2500;
inline constexpr int kReplicates = 2400;
inline constexpr int kNameLength = 80;
inline constexpr int kLineLength = 10000;

using name_buffer = textio::text_buffer<kNameLength>;

// A rows-by-columns matrix of values addressed from (1, 1).
template <int Rows, int Columns>
struct value_matrix {
    float& operator()(int row, int column) { return cells[column - 1][row - 1]; }
    float operator()(int row, int column) const { return cells[column - 1][row - 1]; }
    // Column-major, so that one model's replicate values lie side by side.
    float cells[Columns][Rows];
};

struct run_state {
    name_buffer fname;
    name_buffer outname;
    name_buffer runfiles[kMaxRunFiles];
    int nfiles = 0;
    std::int32_t irec = 0;
    int nreps = 0;
    int nmods = 0;
    textio::text_buffer<kLineLength> line;

    // One extraction row.
    std::int32_t gpt = 0, mod = 0, ifyr = 0;
    float stats[6] = {};

    int irow = 0;
    value_matrix<kMaxRows, kMaxModels> vals;
    std::int32_t iyr[kMaxModels] = {};
    value_matrix<kMaxRows, kMaxModels> summ;
    float work[kMaxRows] = {};
};

}  // namespace calver::app
