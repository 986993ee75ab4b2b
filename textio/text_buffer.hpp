#pragma once
// Fixed-length, blank-padded text with no terminator.
//
// The driver's buffers are 80 characters (names) and 10000 characters (one input
// line). Clearing and filling such a buffer the naive way costs its whole
// capacity on every line; scanning a multi-gigabyte file line by line would then
// spend most of its time writing blanks. A text_buffer therefore remembers how
// far its characters may differ from blanks (`used`): everything from `used` to
// the end is always a blank, so clearing touches only the part a line actually
// filled, and the visible contents are exactly those of a plain padded buffer.

#include <algorithm>
#include <cstring>
#include <string_view>

namespace calver::textio {

// `text` without the blanks at either end: how a name or a field typed in
// fixed columns is meant.
constexpr std::string_view trim_blanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A writable view of a text target: `chars` of `length` characters, and where
// present the owner's record of how far they may differ from blanks.
struct text_ref {
    char* chars;
    int length;
    int* used = nullptr;  // null: every character may be non-blank
};

// Sets positions 1 to `length` of `text` to blanks (code 32). A length of 0 or
// less leaves the text alone.
void blank(char* text, int length);

template <int N>
class text_buffer {
    static_assert(N > 0);

  public:
    text_buffer() { std::memset(chars_, ' ', N); }

    static constexpr int size() { return N; }
    const char* data() const { return chars_; }

    // All N characters, trailing blanks included.
    std::string_view view() const { return {chars_, static_cast<std::size_t>(N)}; }
    // The characters up to the last non-blank one.
    std::string_view trimmed() const {
        std::string_view v(chars_, static_cast<std::size_t>(used_));
        auto end = v.find_last_not_of(' ');
        return end == std::string_view::npos ? std::string_view{} : v.substr(0, end + 1);
    }
    char operator[](int i) const { return chars_[i]; }

    // Clears the buffer to blanks; costs what the buffer held, not its capacity.
    void clear() {
        std::memset(chars_, ' ', static_cast<std::size_t>(used_));
        used_ = 0;
    }

    // Stores `text` from the first position and blanks the rest, as a text field
    // of the buffer's length receives it: a longer text keeps its first N chars.
    void assign(std::string_view text) {
        int n = static_cast<int>(std::min<std::size_t>(text.size(), N));
        if (n > 0) std::memcpy(chars_, text.data(), static_cast<std::size_t>(n));
        if (used_ > n) std::memset(chars_ + n, ' ', static_cast<std::size_t>(used_ - n));
        used_ = n;
    }

    // Writes one character at 0-based position i.
    void set(int i, char c) {
        chars_[i] = c;
        if (c != ' ' && i >= used_) used_ = i + 1;
    }

    // The buffer as an input target of a layout statement.
    text_ref ref() { return {chars_, N, &used_}; }

  private:
    char chars_[N];
    int used_ = 0;
};

template <int N>
void blank(text_buffer<N>& text) {
    text.clear();
}

}  // namespace calver::textio
