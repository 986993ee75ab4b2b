/*
 * Turns the block positions found in a set of run files into one text, and reads them back as long
 * as the files are the same ones. The text is a fixed first line, then for each file a line with
 * its identity and block count and one line a block, then a closing line. parse_index takes the
 * fields in the order index_text puts them and gives up at the first that does not fit, so a
 * change to the order in one needs the same change in the other.
 */
#include "study/folder/index_file.hpp"

#include <charconv>
#include <cstdint>
#include <string_view>

namespace calver::study {
namespace {

// Compared byte for byte, newline included, so a text with another format number is refused before
// a field is read.
constexpr std::string_view kFirstLine = "calver_study index of run files, format 1\n";

// Texts are written as their length, a colon and their bytes, so that names
// and columns may hold blanks and any other byte.
void put_text(std::string& out, std::string_view text) {
    out += std::to_string(text.size());
    out += ':';
    out += text;
}

// Brings its own leading blank; a number that opens a line is therefore appended without this, and
// a text after a number needs a blank put first.
void put_number(std::string& out, std::int64_t value) {
    out += ' ';
    out += std::to_string(value);
}

// A cursor that drops what it has matched from the front of the text. A failed read may already
// have dropped blanks or a length, so callers stop at the first false. It only views the text,
// which must outlive it.
class reader {
  public:
    explicit reader(std::string_view text) : text_(text) {}

    bool word(std::string_view expected) {
        skip_blank();
        if (text_.substr(0, expected.size()) != expected) return false;
        text_.remove_prefix(expected.size());
        return true;
    }
    template <class Int>
    bool number(Int& value) {
        skip_blank();
        auto [end, error] = std::from_chars(text_.data(), text_.data() + text_.size(), value);
        // Fails too on a value out of range for Int and on a minus sign before an unsigned one, so
        // a length or count never comes back wrapped.
        if (error != std::errc{}) return false;
        text_.remove_prefix(static_cast<std::size_t>(end - text_.data()));
        return true;
    }
    bool text(std::string& value) {
        std::size_t size = 0;
        // The test for empty keeps size() - 1 from wrapping, and nothing is added to the claimed
        // size, which may be huge. With "7:a b.txt 120" the size is 7, the value "a b.txt", and "
        // 120" is left.
        if (!number(size) || text_.empty() || text_.front() != ':' || text_.size() - 1 < size)
            return false;
        value.assign(text_.substr(1, size));
        text_.remove_prefix(size + 1);
        return true;
    }
    bool line_end() {
        skip_blank();
        if (text_.empty() || text_.front() != '\n') return false;
        text_.remove_prefix(1);
        return true;
    }
    bool at_end() const { return text_.empty(); }

  private:
    // Passes blanks but not newlines: a line short of a field fails there instead of borrowing
    // from the next line.
    void skip_blank() {
        while (!text_.empty() && text_.front() == ' ')
            text_.remove_prefix(1);
    }
    std::string_view text_;
};

}  // namespace

// Files and indexes are paired by position without a check, so `indexes` needs an entry for each
// file.
void index_text(const std::vector<run_file_identity>& files, const std::vector<file_index>& indexes,
                const std::function<void(const std::string&)>& put) {
    std::string out(kFirstLine);
    auto flush_full = [&] {
        // Asked after each block line, so a piece ends on a whole line and can run somewhat over
        // 64 KiB. `put` must be done with the string when it returns, as it is cleared then.
        if (out.size() >= (std::size_t{64} << 10)) {
            put(out);
            out.clear();
        }
    };
    for (std::size_t f = 0; f < files.size(); ++f) {
        const run_file_identity& id = files[f];
        const file_index& index = indexes[f];
        out += "file ";
        put_text(out, id.name);
        put_number(out, id.size);
        put_number(out, id.modified_ns);
        out += ' ' + id.head_checksum + ' ' + id.tail_checksum;
        put_number(out, index.has_header ? 1 : 0);
        put_number(out, index.first_bad_line);
        out += ' ';
        put_text(out, index.first_bad_columns);
        put_number(out, static_cast<std::int64_t>(index.blocks.size()));
        out += '\n';
        for (const record_span& span : index.blocks) {  // in record order
            out += std::to_string(span.record);
            put_number(out, span.start_offset);
            put_number(out, span.start_line);
            put_number(out, span.end_offset);
            put_number(out, span.reaches_end_of_file ? 1 : 0);
            out += '\n';
            flush_full();
        }
    }
    out += "end\n";
    put(out);
}

std::optional<std::vector<file_index>> parse_index(const std::string& text,
                                                   const std::vector<run_file_identity>& files) {
    if (text.compare(0, kFirstLine.size(), kFirstLine) != 0) return std::nullopt;
    reader in(std::string_view(text).substr(kFirstLine.size()));
    std::vector<file_index> indexes(files.size());
    for (std::size_t f = 0; f < files.size(); ++f) {
        const run_file_identity& id = files[f];
        run_file_identity was;
        std::string head, tail;
        int has_header = 0;
        std::size_t blocks = 0;
        file_index& index = indexes[f];
        // The checksums are matched straight against those of the file as it is now, so a changed
        // head or tail already ends the parse here.
        if (!in.word("file") || !in.text(was.name) || !in.number(was.size) ||
            !in.number(was.modified_ns) || !in.word(id.head_checksum) ||
            !in.word(id.tail_checksum) || !in.number(has_header) ||
            !in.number(index.first_bad_line) || !in.word("") || !in.text(index.first_bad_columns) ||
            !in.number(blocks) || !in.line_end()) {
            return std::nullopt;
        }
        // Made of other files, or of these before they changed.
        if (was.name != id.name || was.size != id.size || was.modified_ns != id.modified_ns)
            return std::nullopt;
        if (has_header != 0 && has_header != 1) return std::nullopt;
        index.has_header = has_header == 1;
        index.size = id.size;
        // The count is not used to reserve memory: one that is too large fails at the first line
        // that is not a block.
        for (std::size_t b = 0; b < blocks; ++b) {
            record_span span;
            int reaches_end = 0;
            if (!in.number(span.record) || !in.number(span.start_offset) ||
                !in.number(span.start_line) || !in.number(span.end_offset) ||
                !in.number(reaches_end) || !in.line_end() || span.start_offset < 0 ||
                span.end_offset < span.start_offset || span.end_offset > id.size) {
                return std::nullopt;
            }
            // A block starts after the header; one that runs to the end of
            // its file ends where the file does.
            if ((reaches_end != 0 && reaches_end != 1) || span.start_line < 2 ||
                (reaches_end == 1 && span.end_offset != id.size)) {
                return std::nullopt;
            }
            span.reaches_end_of_file = reaches_end == 1;
            record_span* added = index.blocks.add(span.record);
            if (added == nullptr) return std::nullopt;
            *added = span;
        }
        index.blocks.finish();
    }
    // A text cut short lacks this line, and one with anything after it is refused as well.
    if (!in.word("end") || !in.line_end() || !in.at_end()) return std::nullopt;
    return indexes;
}

}  // namespace calver::study
