#pragma once
// What a run context holds: the file units 0 to 99, the console and the folder
// for relative names. Internal to the text layer.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "textio/line_reader.hpp"
#include "textio/units.hpp"

namespace calver::textio::detail {

struct file_unit {
    int fd = -1;
    std::string name;
    bool created = false;  // this open created the file
    bool writable = true;
    bool seekable = true;
    bool regular = true;
    std::int64_t records = 0;  // records read or written since the start
    bool end_of_file = false;
    bool truncate_on_write = true;
    std::vector<char> block;  // pending output, written at block_start
    std::int64_t block_start = 0;
    line_reader reader;  // owns the logical position of the unit
    std::string scratch;
};

struct console_state {
    int input = 0;
    int output = 1;
    int error = 2;
    std::string pending;  // the current output statement's records
    bool at_line_start = true;
    bool reader_attached = false;
    line_reader reader;
    std::string scratch;
};

struct run_data {
    console_state console;
    std::array<std::unique_ptr<file_unit>, kMaxUnit + 1> units;
    int folder = -100;
};

}  // namespace calver::textio::detail
