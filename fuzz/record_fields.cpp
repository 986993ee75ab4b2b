/*
 * Finds which characters an input statement would take from one record, walking the layout items
 * with a position in the record and a count of repeats left. Control items only move the position,
 * while data fields are cut out and listed. The walk gives up where the statement would need a
 * second record.
 */
#include "record_fields.hpp"

#include <algorithm>

namespace calver::fuzz {

using textio::item_kind;

// The texts in fields are views into record, so its characters must outlive them. On false, fields
// holds what was taken so far.
bool take_fields(std::string_view record, const std::vector<textio::layout_item>& items,
                 int targets, std::vector<taken_field>& fields) {
    fields.clear();
    std::size_t position = 0;
    std::size_t item = 0;
    int repeat_left = 0;
    while (static_cast<int>(fields.size()) < targets) {
        if (item == items.size()) return false;  // reversion reads another record
        const textio::layout_item& current = items[item];
        if (!current.is_data_field()) {
            switch (current.kind) {
                case item_kind::column_tab:
                    position = static_cast<std::size_t>(current.column - 1);
                    break;
                case item_kind::skip:
                    position += static_cast<std::size_t>(current.column);
                    break;
                case item_kind::quoted_text:
                    position += current.text.size();
                    break;
                case item_kind::record_end:
                    return false;
                default:
                    break;
            }
            // Without this clamp a tab or skip past the end would make substr throw.
            position = std::min(position, record.size());
            ++item;
            continue;
        }
        // With a repeat of 3 the count goes to 2, 1 and 0, and the third field moves on to the
        // next item.
        if (repeat_left == 0) repeat_left = current.repeat;
        if (--repeat_left == 0) ++item;
        std::size_t width = current.width > 0 ? static_cast<std::size_t>(current.width) : 0;
        std::string_view text = record.substr(position, std::min(width, record.size() - position));
        std::size_t advance = text.size();
        bool whole = text.size() == width;
        // Width 5 on "12,34" gives the text "12" and an advance of 3, so the next field starts at
        // "34".
        if (current.kind != item_kind::text_field) {
            if (std::size_t comma = text.find(','); comma != std::string_view::npos) {
                text = text.substr(0, comma);
                advance = comma + 1;
                whole = true;
            }
        }
        fields.push_back({current.kind, current.width, current.decimals, text, position, whole});
        position += advance;
    }
    // The statement's end carries out the control items up to the next data
    // field; a record end among them would read another record.
    if (repeat_left > 0) return true;
    for (; item < items.size() && !items[item].is_data_field(); ++item) {
        if (items[item].kind == item_kind::record_end) return false;
    }
    return true;
}

}  // namespace calver::fuzz
