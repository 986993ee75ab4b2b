/*
 * Parses JSON text into a tree of json_value and writes strings as JSON literals. The parser
 * descends recursively with one shared position in the text: value() picks a routine by the next
 * character, and arrays and objects call value() again for what they hold. A failure travels up as
 * false through every level, and parse_json then drops the partly built tree.
 */
#include "study/json_text.hpp"

#include <charconv>
#include <cstdio>

namespace calver::study {
namespace {

// Keeps a view, so the text must outlive the parser. Nothing backtracks: after a false, the
// position and the output may be left half way, and the parse has to end.
class parser {
  public:
    explicit parser(std::string_view text) : text_(text) {}

    bool value(json_value& out, int depth) {
        // Bounds the recursion, so deeply nested text cannot exhaust the stack. The outermost
        // value has depth 0: 33 nested arrays pass, and anything inside the innermost is refused.
        if (depth > 32) return false;
        skip_space();
        if (at_end()) return false;
        switch (text_[at_]) {
            case '{':
                return object(out, depth);
            case '[':
                return array(out, depth);
            case '"':
                out.type = json_value::kind::string;
                // The quote is still unread here; string() takes it itself, as it also does for
                // member names.
                return string(out.text);
            case 't':
                out.type = json_value::kind::boolean;
                out.flag = true;
                return word("true");
            case 'f':
                out.type = json_value::kind::boolean;
                return word("false");
            case 'n':
                return word("null");
            default:
                return number(out);
        }
    }
    bool finished() {
        skip_space();
        return at_end();
    }

  private:
    bool at_end() const { return at_ >= text_.size(); }
    void skip_space() {
        while (!at_end() && (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\r' ||
                             text_[at_] == '\t'))
            ++at_;
    }
    bool take(char c) {
        skip_space();
        if (at_end() || text_[at_] != c) return false;
        ++at_;
        return true;
    }
    bool word(std::string_view w) {
        // substr stops at the end of the text, so a cut-off "tr" simply compares unequal.
        if (text_.substr(at_, w.size()) != w) return false;
        at_ += w.size();
        return true;
    }
    bool number(json_value& out) {
        out.type = json_value::kind::number;
        const char* first = text_.data() + at_;
        // Bounded by the end pointer, since a view need not end in a null. For "12]" it stops at
        // the bracket and the position moves by 2.
        auto [end, error] = std::from_chars(first, text_.data() + text_.size(), out.number);
        if (error != std::errc()) return false;
        at_ += static_cast<std::size_t>(end - first);
        return true;
    }
    bool string(std::string& out) {
        if (!take('"')) return false;
        while (!at_end()) {
            char c = text_[at_++];
            if (c == '"') return true;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_end()) return false;
            char e = text_[at_++];
            switch (e) {
                case '"':
                case '\\':
                case '/':
                    out += e;
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'u': {
                    // Only what json_string writes: control characters.
                    unsigned code = 0;
                    if (at_ + 4 > text_.size()) return false;
                    auto [end, error] =
                        std::from_chars(text_.data() + at_, text_.data() + at_ + 4, code, 16);
                    // All four digits must be used: "00g1" stops after two and is refused. The
                    // limit of 0x7f keeps the result a single byte that is also valid UTF-8.
                    if (error != std::errc() || end != text_.data() + at_ + 4 || code > 0x7f)
                        return false;
                    out += static_cast<char>(code);
                    at_ += 4;
                    break;
                }
                default:
                    return false;
            }
        }
        // The text ended before the closing quote.
        return false;
    }
    bool array(json_value& out, int depth) {
        out.type = json_value::kind::array;
        take('[');
        // The empty array is settled here because the loop demands a value after each comma;
        // "[1,]" therefore fails.
        if (take(']')) return true;
        do {
            out.items.emplace_back();
            if (!value(out.items.back(), depth + 1)) return false;
        } while (take(','));
        return take(']');
    }
    bool object(json_value& out, int depth) {
        out.type = json_value::kind::object;
        take('{');
        if (take('}')) return true;
        do {
            skip_space();
            std::string name;
            if (!string(name) || !take(':')) return false;
            // The entry is made before its value is parsed, so a failure leaves it half filled
            // until the whole tree is dropped.
            if (!value(out.members[name], depth + 1)) return false;
        } while (take(','));
        return take('}');
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

}  // namespace

// The pointer leads into this value and is good only while it lives unchanged. A value parsed as
// anything but an object has no members and gives null for every name.
const json_value* json_value::member(std::string_view name) const {
    auto found = members.find(name);
    return found == members.end() ? nullptr : &found->second;
}

std::optional<json_value> parse_json(std::string_view text) {
    parser p(text);
    json_value value;
    // Checking the end as well refuses text with something after the first value, such as "{} x".
    if (!p.value(value, 0) || !p.finished()) return std::nullopt;
    return value;
}

std::string json_string(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                // The cast keeps bytes from 0x80 up, negative where char is signed, from being
                // taken for control characters.
                if (static_cast<unsigned char>(c) < 0x20) {
                    char code[8];
                    std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned>(c));
                    out += code;
                } else {
                    out += c;  // UTF-8 passes as it is; other bytes too, as the names hold them
                }
        }
    }
    return out + "\"";
}

}  // namespace calver::study
