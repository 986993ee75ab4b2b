#pragma once
// The hint line of a failed run: one sentence in the user's terms, shown on
// standard error before the three lines of the failure. Each names the cause
// as far as the program knows it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace calver::app {

// The interactive program's name, which its hints and failures carry.
inline constexpr std::string_view kProgramName = "calver_summary";

// Every hint starts with the program's name, so that it stands out in a log.
inline constexpr std::string_view kHintPrefix = "calver_summary: ";
static_assert(kHintPrefix.substr(0, kProgramName.size()) == kProgramName &&
              kHintPrefix.substr(kProgramName.size()) == ": ");

std::string hint_record_not_found(std::int32_t record, std::string_view run_file);
std::string hint_no_header(std::string_view run_file);
std::string hint_no_record_number(std::string_view run_file, std::int64_t line,
                                  std::string_view columns);
std::string hint_bad_block_field(std::int32_t record, std::string_view run_file, std::int64_t line);
// Line `line` of `run_file`, a row of `record`, ends at column `line_end`
// inside or before `field`, which the layout takes from columns `first_column`
// to `last_column`.
std::string hint_row_cut_short(std::int32_t record, std::string_view run_file, std::int64_t line,
                               std::size_t line_end, std::string_view field,
                               std::size_t first_column, std::size_t last_column);
std::string hint_model_above_limit(std::int32_t record, std::string_view run_file,
                                   std::int64_t line, std::int32_t model);
std::string hint_no_models(std::int32_t record);
std::string hint_too_few_groups(std::int32_t record, int groups, int needed);
// A row of the extraction table out of step with the first group: line `line`
// of `run_file` holds model `found` where the first group has `expected`.
// With the cause unknown, every likely cause is named.
std::string hint_groups_out_of_step(std::int32_t record, std::string_view run_file,
                                    std::int64_t line, std::int32_t found, std::int32_t expected);
// The rows before `run_file`, up to the end of `previous_file`, end `rows_over`
// rows into a group of `nmods`, and the row is one of those of `run_file`
// that should complete that group.
std::string hint_file_ends_inside_group(std::int32_t record, std::string_view run_file,
                                        std::int64_t line, std::int32_t found,
                                        std::int32_t expected, std::string_view previous_file,
                                        int rows_over, int nmods);
// The row lies in the first group of `run_file`, which starts on a whole group.
std::string hint_file_order_differs(std::int32_t record, std::string_view run_file,
                                    std::int64_t line, std::int32_t found, std::int32_t expected);
// `folder` is where a relative name was looked up; empty for an absolute name.
// `missing`: the file was not there, so where it was looked for matters most.
std::string hint_run_file_not_opened(std::string_view run_file, int list_line,
                                     std::string_view folder, bool missing);
std::string hint_listed_again(int list_line, std::string_view list_file, std::string_view run_file,
                              int first_line);
std::string hint_empty_list(std::string_view list_file);
std::string hint_blank_list_line(int list_line, std::string_view list_file);
std::string hint_run_file_name_cut(int list_line, std::string_view list_file,
                                   std::string_view kept);
std::string hint_value_too_wide(std::int32_t record, std::string_view run_file, std::int64_t line,
                                std::string_view statistic, float value);

}  // namespace calver::app
