#include "study/record_index.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "textio/detail/record_reader.hpp"
#include "textio/fields.hpp"

namespace calver::study {

file_index index_run_file(const std::string& path,
                          const std::function<bool(std::int64_t)>& progress, int& read_error) {
    file_index index;
    read_error = 0;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        index.open_error = errno;
        return index;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        index.open_error = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(fd);
        return index;
    }
    index.opened = true;
    index.size = st.st_size;

    textio::detail::record_reader reader;
    reader.attach(fd, true, 0);
    std::string scratch;
    std::string_view raw;
    std::int64_t reported = 0;
    auto next = [&](std::string_view& line) {
        switch (reader.next(line)) {
            case textio::detail::record_reader::status::record:
                return true;
            case textio::detail::record_reader::status::error:
                read_error = errno;
                return false;
            case textio::detail::record_reader::status::end_of_file:
                return false;
        }
        return false;
    };

    index.has_header = next(raw);
    std::int64_t line = 1;
    block_span* open_block = nullptr;  // the block the previous line belonged to
    for (;;) {
        const std::int64_t start = reader.position();
        if (!next(raw)) break;
        ++line;
        const std::int64_t end = reader.position();
        if (end - reported >= (1 << 20)) {
            const bool go_on = progress(end - reported);
            reported = end;
            if (!go_on) {
                index.interrupted = true;
                break;
            }
        }
        std::int32_t gpt = 0;
        const bool numbered =
            textio::parse_integer_columns(textio::detail::cook_prefix(raw, 6, scratch), 6, gpt);
        if (open_block != nullptr && (!numbered || gpt != open_block->record)) {
            open_block->end_offset = end;  // this line ends the block and is read with it
            open_block = nullptr;
        }
        if (!numbered) {
            if (index.first_bad_line == 0) {
                index.first_bad_line = line;
                index.first_bad_columns.assign(textio::detail::cook_prefix(raw, 6, scratch));
            }
            continue;
        }
        if (open_block != nullptr) continue;  // the block goes on
        auto [it, fresh] = index.blocks.try_emplace(gpt);
        if (!fresh) continue;  // a later block of a record met before
        it->second.start_offset = start;
        it->second.start_line = line;
        it->second.record = gpt;
        open_block = &it->second;
    }
    if (open_block != nullptr && !index.interrupted) {
        open_block->end_offset = reader.position();
        open_block->reaches_end_of_file = true;
    }
    progress(reader.position() - reported);
    ::close(fd);
    return index;
}

}  // namespace calver::study
