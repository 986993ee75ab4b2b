#pragma once
// The fields that one input statement takes from one record, found without
// converting them: lets a fuzz target check every field with the pure field
// functions before it runs the statement, whose failed conversion fails the run.

#include <cstddef>
#include <string_view>
#include <vector>

#include "textio/layout.hpp"

namespace calver::fuzz {

struct taken_field {
    textio::item_kind kind;
    int width;
    int decimals;
    std::string_view text;  // the characters taken, a comma already cut off
    std::size_t position;   // where it was taken from, 0-based
    // It had its width from the record, or a comma among its columns closed
    // it early; otherwise the record ended inside it (or before it).
    bool whole;
};

// Walks `items` over `record` for `targets` data fields, as an input statement
// on an internal record does (tabs and skips kept within the record, a comma
// ending a numeric field early). Returns false when the walk needs a second
// record, which an internal record does not have.
bool take_fields(std::string_view record, const std::vector<textio::layout_item>& items,
                 int targets, std::vector<taken_field>& fields);

}  // namespace calver::fuzz
