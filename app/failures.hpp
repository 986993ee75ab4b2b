#pragma once
// The failures of a summary run that the run files and tables cause, each
// raised with its hint. The interactive run raises some of them where its own
// read meets the cause; the whole-study program, which reads the files its
// own way, raises each of them here with the same lines and hint.

#include <cstdint>
#include <string>
#include <string_view>

#include "app/hints.hpp"
#include "app/run_state.hpp"
#include "textio/run_end.hpp"

namespace calver::app {

// The first of the three lines of the program's own failures.
inline constexpr std::string_view kRunTimeErrorHeader = "calver_summary run-time error";
static_assert(kRunTimeErrorHeader.substr(0, kProgramName.size()) == kProgramName);

// A READ on `unit` failing with `cause` (its fixed message), with `hint`.
[[noreturn]] void fail_read(textio::failure_cause cause, int unit, std::string hint);

// Line `line` of `run_file`, in the block of `record`, has model number
// `model`, above kMaxModels.
[[noreturn]] void fail_model_above_limit(std::int32_t record, std::string_view run_file,
                                         std::int64_t line, std::int32_t model);

// Line `line` of `run_file` (`text` as read) does not read, in or just after
// the block of `record`, or is a row of the block cut short.
[[noreturn]] void fail_bad_block_line(std::int32_t record, std::string_view run_file,
                                      std::int64_t line, std::string_view text);

// No run file gave a row of `record`.
[[noreturn]] void fail_no_models(const run_request& request, std::int32_t record);

// The hint for a value the tables show as asterisks, which their first read
// fails on.
std::string too_wide_hint(const run_request& request, std::int32_t record,
                          const value_too_wide& wide);

}  // namespace calver::app
