/*
 * Turns a layout text into a list of items in one pass from left to right. parse() deals with the
 * parentheses and separators and hands everything else to parse_item(), and both advance the same
 * position in the text. A breach of the notation ends in fail(), which throws, so a partial list
 * never reaches the caller.
 */
#include "textio/layout.hpp"

#include <cctype>
#include <stdexcept>

namespace calver::textio {
namespace {

// Keeps only a view, so the characters must outlive the parser. An object serves one parse(),
// because the position is not reset.
class layout_parser {
  public:
    explicit layout_parser(std::string_view text) : text_(text) {}

    std::vector<layout_item> parse() {
        skip_blanks();
        expect('(');
        std::vector<layout_item> items;
        // True directly after an item other than "/", and cleared by a comma or a slash.
        bool need_separator = false;
        for (;;) {
            skip_blanks();
            char c = peek();
            if (c == ')') {
                ++pos_;
                break;
            }
            // Commas add no item and are not counted, so a doubled one has no effect.
            if (c == ',') {
                ++pos_;
                need_separator = false;
                continue;
            }
            // "/" needs no comma on either side; every other item does.
            if (c == '/') {
                ++pos_;
                items.push_back(layout_item::of(item_kind::record_end));
                need_separator = false;
                continue;
            }
            if (need_separator) fail("comma expected");
            items.push_back(parse_item());
            need_separator = true;
        }
        skip_blanks();
        if (pos_ != text_.size()) fail("text after the closing parenthesis");
        return items;
    }

  private:
    layout_item parse_item() {
        char c = peek();
        if (c == '\'') return parse_quoted();
        if (c == '$') {
            ++pos_;
            return layout_item::of(item_kind::no_line_end);
        }
        int count = 0;
        bool has_count = false;
        if (std::isdigit(static_cast<unsigned char>(c))) {
            count = parse_number();
            has_count = true;
            if (count < 1) fail("repeat count below 1");
        }
        // Item letters count in either case. A number with nothing behind it fails in peek().
        char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(peek())));
        ++pos_;
        layout_item item;
        switch (letter) {
            case 'x':
                // Here the number in front is the distance, not a repeat count: "3x" becomes one
                // item with column 3 and repeat 1.
                if (!has_count) count = 1;
                item.kind = item_kind::skip;
                item.column = count;
                return item;
            case 't':
                if (has_count) fail("repeat count on a column tab");
                item.kind = item_kind::column_tab;
                item.column = parse_number();
                if (item.column < 1) fail("column tab below 1");
                return item;
            case 'a':
                item.kind = item_kind::text_field;
                // A bare "a" keeps width 0, the mark for a text field without a width; the width
                // check below therefore leaves text fields out.
                item.width = has_digit() ? parse_number() : 0;
                break;
            case 'i':
                item.kind = item_kind::integer_field;
                item.width = parse_number();
                break;
            case 'f':
                item.kind = item_kind::real_field;
                item.width = parse_number();
                expect('.');
                item.decimals = parse_number();
                break;
            default:
                fail("unknown item");
        }
        if (item.kind != item_kind::text_field && item.width < 1) fail("field width below 1");
        // A repeated field stays one entry: "2f7.3" gives repeat 2, width 7, decimals 3.
        item.repeat = has_count ? count : 1;
        return item;
    }

    // Reads up to the closing apostrophe, so commas, slashes, blanks and parentheses inside the
    // quotes are ordinary text.
    layout_item parse_quoted() {
        ++pos_;  // opening apostrophe
        layout_item item = layout_item::of(item_kind::quoted_text);
        for (;;) {
            if (pos_ >= text_.size()) fail("unterminated quoted text");
            char c = text_[pos_++];
            if (c == '\'') {
                // A doubled apostrophe stands for one and does not close the text: 'it''s' yields
                // it's.
                if (pos_ < text_.size() && text_[pos_] == '\'') {
                    item.text += '\'';
                    ++pos_;
                    continue;
                }
                return item;
            }
            item.text += c;
        }
    }

    bool has_digit() const {
        return pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]));
    }
    int parse_number() {
        if (!has_digit()) fail("number expected");
        long value = 0;
        while (has_digit()) {
            value = value * 10 + (text_[pos_++] - '0');
            // Tested after each digit, so the value never gets above 10000009 and fits an int.
            if (value > 1000000) fail("number too large");
        }
        return static_cast<int>(value);
    }
    // Called only around items, not inside them: "i 6" fails with "number expected".
    void skip_blanks() {
        while (pos_ < text_.size() && text_[pos_] == ' ')
            ++pos_;
    }
    char peek() const {
        if (pos_ >= text_.size()) fail("unexpected end of layout");
        return text_[pos_];
    }
    void expect(char c) {
        if (peek() != c) fail(std::string("expected '") + c + "'");
        ++pos_;
    }
    [[noreturn]] void fail(const std::string& why) const {
        throw std::invalid_argument("layout \"" + std::string(text_) + "\": " + why + " at " +
                                    std::to_string(pos_ + 1));
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace

std::vector<layout_item> parse_layout(std::string_view text) {
    return layout_parser(text).parse();
}

}  // namespace calver::textio
