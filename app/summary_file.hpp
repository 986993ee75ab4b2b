#pragma once
// Writing the summary file: shared by the interactive run and the whole-study
// program, so that both write the same bytes.

#include <cstdint>

#include "app/percentiles.hpp"
#include "textio/run_context.hpp"

namespace calver::app {

// Opens the summary file on unit 9 (replacing an existing one), writes its
// header and one line per model, and closes it.
void write_summary_file(textio::run_context& run, int nmods, const std::int32_t* iyr,
                        const model_results* results);

}  // namespace calver::app
