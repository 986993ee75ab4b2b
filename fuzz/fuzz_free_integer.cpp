// Fuzzes the free-form integer read. The fuzz input is the whole content of a
// file; read_free_integer reads from a unit connected to it. The records are
// first cooked and scanned with parse_free_integer; the read runs only when no
// record would fail the run (an illegal value, or the end of the file before a
// value), and must then leave exactly the target that the scan predicts.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "field_checks.hpp"
#include "textio/free_integer.hpp"
#include "textio/statements.hpp"
#include "textio/units.hpp"

namespace {

using calver::fuzz::require;
using calver::textio::free_integer_scan;

constexpr int kInputUnit = 20;
constexpr std::int32_t kUntouched = -123456789;

std::string g_input_path;

// A record as a unit delivers it: carriage returns dropped, each tab expanded
// with blanks to the column after the next multiple of 8.
std::string cook(std::string_view raw) {
    std::string record;
    for (char c : raw) {
        if (c == '\r') continue;
        if (c == '\t') {
            do
                record.push_back(' ');
            while (record.size() % 8 != 0);
            continue;
        }
        record.push_back(c);
    }
    return record;
}

// What the read should leave in a target that held kUntouched; false when the
// read would fail the run instead.
bool predict(std::string_view contents, std::int32_t& expected) {
    std::size_t start = 0;
    while (start < contents.size()) {
        std::size_t end = contents.find('\n', start);
        if (end == std::string_view::npos) end = contents.size();
        std::int32_t value = kUntouched;
        switch (
            calver::textio::parse_free_integer(cook(contents.substr(start, end - start)), value)) {
            case free_integer_scan::value:
            case free_integer_scan::keep_target:
                expected = value;
                return true;
            case free_integer_scan::illegal:
                return false;
            case free_integer_scan::blank_record:
                break;
        }
        start = end + 1;
    }
    return false;  // the end of the file before a value
}

void remove_input_file() {
    std::filesystem::remove_all(std::filesystem::path(g_input_path).parent_path());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    auto folder = std::filesystem::temp_directory_path() /
                  ("calver_fuzz_free_integer." + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    g_input_path = (folder / "answer.txt").string();
    std::atexit(remove_input_file);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view contents(reinterpret_cast<const char*>(data), size);
    std::int32_t expected = kUntouched;
    if (!predict(contents, expected)) return 0;

    {
        std::ofstream file(g_input_path, std::ios::binary | std::ios::trunc);
        file.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    }
    calver::textio::run_context run;
    calver::textio::open_unit(run, kInputUnit, g_input_path, calver::textio::open_status::unknown);
    std::int32_t target = kUntouched;
    calver::textio::read_free_integer(run, kInputUnit, target);
    calver::textio::close_unit(run, kInputUnit);
    require(target == expected, "the free-form read leaves the target its scan predicts",
            contents.substr(0, 80));
    return 0;
}
