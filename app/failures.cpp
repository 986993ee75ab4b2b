/*
 * Turns a line that does not read, a model number above the limit or a run without models into a
 * thrown run_failure with a message and a hint. The throwing functions end in raise(), directly or
 * through fail_read(), so none returns to its caller. The hint texts come from the builders in
 * hints.cpp or from block_line_hint(). too_wide_hint() only returns a text and leaves raising to
 * its caller.
 */
#include "app/failures.hpp"

#include "app/hints.hpp"
#include "app/phases.hpp"

namespace calver::app {
namespace {

// Every failure here is of a READ.
[[noreturn]] void raise(textio::failure_cause cause, std::string_view message, int unit,
                        std::string hint) {
    textio::run_failure failure(cause, message, "READ", unit);
    failure.hint = std::move(hint);
    throw failure;
}

}  // namespace

void fail_read(textio::failure_cause cause, int unit, std::string hint) {
    raise(cause, textio::failure_message(cause), unit, std::move(hint));
}

void fail_model_above_limit(std::int32_t record, std::string_view run_file, std::int64_t line,
                            std::int32_t model) {
    raise(textio::failure_cause::program,
          "Model number " + std::to_string(model) + " of record " + std::to_string(record) +
              " is above the limit of " + std::to_string(kMaxModels) + " models",
          kWorkUnit, hint_model_above_limit(record, run_file, line, model));
}

void fail_bad_block_line(std::int32_t record, std::string_view run_file, std::int64_t line,
                         std::string_view text) {
    fail_read(textio::failure_cause::illegal_character, kWorkUnit,
              block_line_hint(record, run_file, line, text));
}

void fail_no_models(const run_request& request, std::int32_t record) {
    // extract_records() calls this when its highest model number is 0. A list without entries ends
    // there too, so nfiles decides which of the two hints fits.
    raise(textio::failure_cause::program,
          "No model rows were found for record " + std::to_string(record), kTableUnit,
          request.nfiles == 0 ? hint_empty_list(list_file_name(request)) : hint_no_models(record));
}

std::string too_wide_hint(const run_request& request, std::int32_t record,
                          const value_too_wide& wide) {
    // wide.file is a position in the list counted from 0, wide.line a line number counted from 1.
    return hint_value_too_wide(record, run_file_name(request, wide.file), wide.line,
                               kStatisticNames[static_cast<std::size_t>(wide.statistic)],
                               wide.value);
}

}  // namespace calver::app
