#pragma once
// Which records a study summarises: "all" (every record number the run files
// hold) or a list of numbers and ranges such as "1-500,777".

#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace calver::study {

// The records a --records text names; nothing for "all". Throws
// std::invalid_argument with a sentence for the user on any other text.
std::optional<std::set<std::int32_t>> parse_record_selection(const std::string& text);

}  // namespace calver::study
