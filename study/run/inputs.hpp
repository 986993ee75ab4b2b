#pragma once
// The first stage of a study run: what it reads. The list, read as the
// interactive program reads it; every distinct run file open once however
// often the list names it; what the files were when they were opened; and the
// coordinates given on the command line, read first so that a fault in them is
// told at once.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/run_state.hpp"
#include "study/folder/descriptor.hpp"
#include "study/folder/manifest.hpp"
#include "study/outputs/coordinates.hpp"
#include "study/read/record_index.hpp"
#include "study/run/study_run.hpp"

namespace calver::study {

struct study_inputs {
    std::unique_ptr<app::run_request> list = std::make_unique<app::run_request>();
    std::string table_name;
    std::vector<std::size_t> slot;              // per list line: its distinct file
    std::vector<std::string> distinct;          // the distinct names, as listed
    std::vector<descriptor> open;               // per distinct file
    std::vector<run_file_identity> identities;  // per distinct file
    std::vector<file_index> indexes;            // per distinct file, once known
    study_manifest manifest;                    // the inputs, the options, then the records
    std::int64_t bytes = 0;                     // the distinct files' sizes together
    std::optional<coordinate_table> given_coordinates;
};

// Reads the inputs. Throws a refusal (the study cannot run; nothing is
// written) or, after a signal, stopped().
study_inputs read_inputs(const study_options& options);

// The coordinates given with --coords, if any; a refusal when they do not read.
std::optional<coordinate_table> given_coordinates(const study_options& options);

// The descriptor of each list line's run file.
std::vector<int> descriptors_by_line(const study_inputs& inputs);

}  // namespace calver::study
