#pragma once
// The layout notation: a parenthesised list of items such as
// "(i6,t29,i3,i6,t127,f7.3,f8.3,2f7.3,2f8.3)" or
// "(/1x,'Vorlik calver stats list file',t45,'==> ',$)".
// A layout text is parsed once into a list of layout_item entries; statements
// then walk that list for every record they read or write.

#include <string>
#include <string_view>
#include <vector>

namespace calver::textio {

enum class item_kind {
    text_field,     // a or aW
    integer_field,  // iW
    real_field,     // fW.D
    column_tab,     // tN
    skip,           // nx
    record_end,     // /
    no_line_end,    // $
    quoted_text,    // 'characters'
};

struct layout_item {
    item_kind kind = item_kind::text_field;
    int width = 0;     // W of a field; 0 for a text field without a width
    int decimals = 0;  // D of a real field
    int repeat = 1;    // repeat count of a field (at least 1)
    int column = 0;    // N of a column tab, n of a skip
    std::string text;  // the characters of a quoted text, apostrophes undoubled

    static layout_item of(item_kind kind) {
        layout_item item;
        item.kind = kind;
        return item;
    }

    bool is_data_field() const {
        return kind == item_kind::text_field || kind == item_kind::integer_field ||
               kind == item_kind::real_field;
    }
};

// Parses a layout text; throws std::invalid_argument on text outside the
// notation, which is a fault of the program, not of its input.
std::vector<layout_item> parse_layout(std::string_view text);

// A parsed layout, built once from its text and kept for the whole run.
class layout {
  public:
    explicit layout(std::string_view text) : items_(parse_layout(text)) {}
    const std::vector<layout_item>& items() const { return items_; }

  private:
    std::vector<layout_item> items_;
};

}  // namespace calver::textio
