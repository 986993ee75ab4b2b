#include "study/record_index.hpp"

#include <cerrno>

#include "textio/detail/record_reader.hpp"
#include "textio/fields.hpp"

namespace calver::study {

scan_end scan_run_file(int fd, file_index& index, scan_listener& listener, int& read_error) {
    read_error = 0;
    textio::detail::record_reader reader;
    reader.attach(fd, true, 0);
    std::string scratch;
    std::string_view raw;
    bool failed = false;
    auto next = [&](std::string_view& line) {
        switch (reader.next(line)) {
            case textio::detail::record_reader::status::record:
                return true;
            case textio::detail::record_reader::status::error:
                read_error = errno;
                failed = true;
                return false;
            case textio::detail::record_reader::status::end_of_file:
                return false;
        }
        return false;
    };

    std::int64_t reported = 0;
    auto report = [&] {
        const std::int64_t at = reader.position();
        const bool go_on = listener.progress(at - reported, at);
        reported = at;
        return go_on;
    };

    index.has_header = next(raw);
    std::int64_t line = 1;
    block_span* open_block = nullptr;  // the block the previous line belonged to
    bool handing_over = false;         // the open block's lines go to the listener
    scan_end end = scan_end::whole;
    while (!failed) {
        const std::int64_t start = reader.position();
        if (!next(raw)) break;
        ++line;
        const std::int64_t after = reader.position();
        if (after - reported >= (1 << 20) && !report()) {
            end = scan_end::stopped;
            break;
        }
        std::int32_t gpt = 0;
        const bool numbered =
            textio::parse_integer_columns(textio::detail::cook_prefix(raw, 6, scratch), 6, gpt);
        if (open_block != nullptr && (!numbered || gpt != open_block->record)) {
            // This line ends the block and is read with it.
            if (handing_over) listener.block_line(raw);
            open_block->end_offset = after;
            listener.block_ends(*open_block);
            open_block = nullptr;
            handing_over = false;
        }
        if (!numbered) {
            if (index.first_bad_line == 0) {
                index.first_bad_line = line;
                index.first_bad_columns.assign(textio::detail::cook_prefix(raw, 6, scratch));
            }
            continue;
        }
        if (open_block != nullptr) {  // the block goes on
            if (handing_over) listener.block_line(raw);
            continue;
        }
        auto [it, fresh] = index.blocks.try_emplace(gpt);
        if (!fresh) continue;  // a later block of a record met before
        block_span& span = it->second;
        span.start_offset = start;
        span.start_line = line;
        span.record = gpt;
        open_block = &span;
        handing_over = listener.block_starts(span, index);
        if (handing_over) listener.block_line(raw);
    }
    if (failed) end = scan_end::read_error;
    if (open_block != nullptr && end == scan_end::whole) {
        open_block->end_offset = reader.position();
        open_block->reaches_end_of_file = true;
        listener.block_ends(*open_block);
    }
    index.size = reader.position();
    if (end == scan_end::whole) report();
    return end;
}

}  // namespace calver::study
