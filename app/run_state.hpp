#pragma once
// What the phases of a summary run hand each other, and the scratch of the one
// phase that needs more than its stack: fixed-size storage that lives from the
// start of the run to its end. Each phase takes its predecessor's result and
// leaves its own; none of them allocates.

#include <cstdint>

#include "app/percentiles.hpp"
#include "app/statistics.hpp"
#include "textio/text_buffer.hpp"

namespace calver::app {

inline constexpr int kMaxRunFiles = 32;
inline constexpr int kMaxModels = 100;
inline constexpr int kMaxRows = 2500;
inline constexpr int kReplicates = 2400;
inline constexpr int kNameLength = 80;
inline constexpr int kLineLength = 10000;

using name_buffer = textio::text_buffer<kNameLength>;
using line_buffer = textio::text_buffer<kLineLength>;

// A rows-by-columns matrix of values addressed from (1, 1).
template <int Rows, int Columns>
struct value_matrix {
    float& operator()(int row, int column) { return cells[column - 1][row - 1]; }
    float operator()(int row, int column) const { return cells[column - 1][row - 1]; }
    // Column-major, so that one model's replicate values lie side by side.
    float cells[Columns][Rows];
};

// The dialogue's result: what to summarise. The extraction table is created
// and open on unit 8.
struct run_request {
    name_buffer list_name;
    name_buffer table_name;
    name_buffer runfiles[kMaxRunFiles];
    bool runfile_cut[kMaxRunFiles] = {};  // its list line was longer than a name
    int nfiles = 0;
    std::int32_t irec = 0;
};

// Where a value was met that the extraction table's 8 columns cannot show.
struct value_too_wide {
    bool found = false;
    int file = 0;           // position in the list, from 0
    std::int64_t line = 0;  // line of that run file, from 1
    int statistic = 0;      // from 0
    float value = 0.0f;
};

// Where each run file's block stands in the extraction table, so that a row
// can be traced back to its run file and line without keeping the rows: the
// rows of list entry k are first_row[k] to first_row[k] + rows[k] - 1 (from
// 0, in table order), and the first of them is line first_line[k] of that run
// file. A block is a run of consecutive lines, one row each.
struct block_rows {
    // Starts the block of list entry `file`, whose first line is `line`.
    void start(int file, std::int64_t line) {
        first_row[file] = total;
        rows[file] = 0;
        first_line[file] = line;
        nfiles = file + 1;
    }
    // Counts one more row of the block started last.
    void add_row() {
        ++rows[nfiles - 1];
        ++total;
    }

    int nfiles = 0;
    std::int64_t total = 0;  // rows of every block
    std::int64_t first_row[kMaxRunFiles] = {};
    std::int64_t rows[kMaxRunFiles] = {};
    std::int64_t first_line[kMaxRunFiles] = {};
};

// Record extraction's result: the model count, the largest MOD copied. The
// extraction table is complete and still open on unit 8.
struct extraction_result {
    int nmods = 0;
    value_too_wide first_too_wide;  // the later table read fails on it
    block_rows blocks;
};

// The per-statistic tables' result: each model's year, as the last group that
// reached the model's position left it, and how many replicate rows each
// table holds. The six tables are on disk.
struct model_years {
    int nmods = 0;
    int groups = 0;
    std::int32_t iyr[kMaxModels] = {};
};

// The percentile summary's scratch: one statistic's replicate rows (row =
// replicate, column = model), one model's values being sorted, and the three
// results of every model and statistic.
struct summary_workspace {
    value_matrix<kMaxRows, kMaxModels> vals;
    float work[kMaxRows];
    model_results summ[kMaxModels];
};

// Everything one run keeps, about a megabyte: one per run (static in the
// program, one per worker where runs go side by side).
struct run_storage {
    run_request request;
    extraction_result extraction;
    model_years years;
    summary_workspace summary;
};

}  // namespace calver::app
