#pragma once
// Summarises one record of a study from the blocks of the run files, with the
// outcome the interactive program has for that record: the same summary file
// (and tables, when asked), or the same failure with the same hint.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/percentiles.hpp"
#include "app/run_state.hpp"
#include "study/read/rank_select.hpp"
#include "study/read/record_rows.hpp"
#include "textio/run_end.hpp"

namespace calver::study {

// What one run file holds for the record being summarised, as the
// interactive program meets it there.
struct record_part {
    bool present = false;
    std::int64_t start_line = 0;  // the block's first line (the header is line 1)
    bool reaches_end_of_file = false;
    // The block read (when present and no bad line stands before it).
    const record_rows* parsed = nullptr;
    // The file's first line without a record number in columns 1 to 6 when it
    // stands before the block (anywhere, when the record is absent); 0 for none.
    std::int64_t bad_line = 0;
    std::string_view bad_columns;
};

// Where the blocks of a record come from: the bytes a pass over the files
// kept, or reads at the places an index gives.
class record_parts {
  public:
    virtual ~record_parts() = default;
    // The record's block in distinct run file `file`, valid until the record
    // is summarised. A read error throws the run_failure the interactive
    // program's read would end with.
    virtual record_part block(std::size_t file) = 0;
};

// What every record of a study shares: the list and which distinct run file
// each of its lines names.
struct summary_inputs {
    app::run_request list;
    std::vector<std::size_t> slot;  // per list entry
    std::string table_name;         // the extraction table's name, for --tables
};

struct record_outcome {
    bool ok = false;
    int models = -1;      // the model count the record reached; -1 before the count
    std::string message;  // for a failure: the hint and the three lines, joined by " | "
    // The failure was the system's (a full disk, an I/O error), not the
    // data's: `message` is then the system's text alone, with its number.
    bool environment = false;
    int error_number = 0;
};

class record_worker {
  public:
    explicit record_worker(const summary_inputs& files) : files_(files) {}

    // Summarises `record`, its blocks taken from `source`, into the folder
    // `folder` (a descriptor), which receives the summary file and, with
    // `tables`, the extraction table and the six per-statistic tables. On
    // failure the folder may hold part of them.
    record_outcome summarise(std::int32_t record, record_parts& source, int folder, bool tables);

  private:
    void extract(std::int32_t record, record_parts& source, int& nmods);
    void read_block(int file, std::int32_t record, const record_part& block, int& nmods,
                    bool& reached_end);
    void write_tables(textio::run_context& run, int nmods, int groups);
    void write_summary(textio::run_context& run, int nmods);
    app::percentiles model_percentiles(int nmods, int model, int statistic);

    const summary_inputs& files_;
    // The record's rows from every file; their odd values renumbered into odd_.
    std::vector<record_row> rows_;
    std::vector<float> odd_;
    app::block_rows blocks_;  // where each file's rows start, for the group check's hint
    app::value_too_wide first_too_wide_;
    std::string record_text_;
    float work_[app::kMaxRows];
    rank_selector selector_;
    app::model_results results_[app::kMaxModels];
};

}  // namespace calver::study
