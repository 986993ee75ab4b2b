#pragma once
// Splits a byte stream into records (lines), reading the file in large blocks:
// the reader under every unit of the text layer, and public for programs that
// scan whole files themselves and must see the same lines.
//
// next() hands out the raw bytes of a record without copying them; cooking a
// record (dropping carriage returns, expanding tabs) is a separate step, so that a
// caller that needs only the first few columns of a line never touches the rest.
// A cooked record is the text every statement of the layer reads.

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace calver::textio {

class line_reader {
  public:
    static constexpr std::size_t kBlockSize = 1 << 20;

    // fd stays owned by the caller. `seekable` selects pread over read.
    void attach(int fd, bool seekable, std::int64_t position);
    void detach();

    enum class status { record, end_of_file, error };

    // The next record's raw bytes (without its line feed) in `raw`, valid until
    // the next call. On error, errno tells why. The common case, a whole line
    // already in the buffer, is inline: the record scan takes it once per line.
    status next(std::string_view& raw) {
        const void* lf =
            begin_ < end_ ? std::memchr(buffer_.get() + begin_, '\n', end_ - begin_) : nullptr;
        if (lf == nullptr) return next_refilling(raw);
        return deliver(
            raw, static_cast<std::size_t>(static_cast<const char*>(lf) - (buffer_.get() + begin_)),
            1);
    }

    // Hands every byte read from the file, as it is read, to `watcher` (null
    // for none): a caller that reads a whole file from its start sees all of
    // it once, in order, without a second read (a checksum of the file, say).
    using byte_watcher = void (*)(void* context, const char* bytes, std::size_t size);
    void watch(byte_watcher watcher, void* context) {
        watcher_ = watcher;
        watcher_context_ = context;
    }

    // Byte offset of the next unread byte, and repositioning to a byte offset.
    std::int64_t position() const { return position_; }
    void seek(std::int64_t position);

  private:
    // Hands out the `length` bytes at the read position and consumes them with
    // `ending` more (the line feed, or nothing at the end of the file).
    status deliver(std::string_view& raw, std::size_t length, std::size_t ending) {
        raw = std::string_view(buffer_.get() + begin_, length);
        begin_ += length + ending;
        position_ += static_cast<std::int64_t>(length + ending);
        return status::record;
    }
    status next_refilling(std::string_view& raw);
    bool fill();  // appends one block; false on error, sets eof_ at the end

    int fd_ = -1;
    bool seekable_ = true;
    // Left uninitialised: only the bytes read are ever touched, so a unit on a
    // small file costs no more than the file.
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0;
    std::size_t begin_ = 0;      // first unconsumed byte in buffer_
    std::size_t end_ = 0;        // end of valid bytes in buffer_
    std::int64_t position_ = 0;  // file offset of buffer_[begin_]
    bool eof_ = false;           // the file has no bytes beyond buffer_[end_)
    byte_watcher watcher_ = nullptr;
    void* watcher_context_ = nullptr;
};

// Removes carriage returns and expands tabs to the next column after a multiple
// of 8. Returns `raw` itself when it holds neither, else a view of `scratch`.
std::string_view cook_record(std::string_view raw, std::string& scratch);

namespace detail {
std::string_view cook_prefix_in_full(std::string_view raw, std::size_t columns,
                                     std::string& scratch);
}

// The first `columns` characters of the cooked record (fewer if it is shorter),
// cooking only as much of `raw` as those columns need.
inline std::string_view cook_prefix(std::string_view raw, std::size_t columns,
                                    std::string& scratch) {
    // A scan's usual case, the first few columns of a longer line: one word
    // tested for a byte below 0x0E (carriage return and tab among them).
    // Subtracting borrows only upwards from a lane that holds one, so the
    // lanes of the columns tell exactly.
    if (std::endian::native == std::endian::little && columns <= 8 && raw.size() >= 8) {
        std::uint64_t x;
        std::memcpy(&x, raw.data(), sizeof x);
        constexpr std::uint64_t kOnes = 0x0101010101010101u;
        const std::uint64_t lanes =
            columns == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * columns)) - 1;
        if (((x - kOnes * 0x0E) & ~x & kOnes * 0x80 & lanes) == 0) return raw.substr(0, columns);
    }
    return detail::cook_prefix_in_full(raw, columns, scratch);
}

}  // namespace calver::textio
