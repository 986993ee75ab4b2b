/*
 * Turns the example generator's arguments into one checked options structure, or throws
 * std::invalid_argument with a message about what was wrong. parse_example_options walks the
 * arguments once, splits each option from its value and hands numbers, sizes and names to small
 * helpers that enforce their limits; rules between arguments are tested after the walk. Members
 * start at their defaults, so an option that is not given needs no handling. A help request ends
 * the walk early, before those last tests.
 */
#pragma once
// Command line of the example generator.
#include <charconv>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace calver::examples {

enum class record_position { start, middle, end };

// The strings are copies, so the structure may outlive the arguments it was parsed from. The
// defaults appear again in the usage text and have to change with it.
struct example_options {
    std::string folder;
    int files = 4;
    int records = 3;
    std::optional<std::uint64_t> total_bytes;  // when set, decides the number of records
    int models = 12;
    int replicates = 2400;  // per record, over all files together
    int target_record = 2;
    record_position position = record_position::middle;
    std::uint32_t seed = 20240611;
    std::string list_name = "calver_runs.txt";
    std::string coords_name;  // when set, a coordinates file of the records is written too
    bool help = false;
};

inline constexpr std::string_view example_usage =
    "usage: make_example_runs <folder> [options]\n"
    "Writes run statistics files and the list file that names them into <folder>.\n"
    "  --files N                run files, 1..32 (default 4)\n"
    "  --records R              records in every file, 1..999999 (default 3)\n"
    "  --total-size SIZE        instead of --records: as many records as make about SIZE bytes\n"
    "                           over all run files; suffix K, M or G for 2^10, 2^20, 2^30\n"
    "  --models M               models per replicate, 1..100 (default 12)\n"
    "  --replicates N           replicates per record over all files, 1..2500 (default 2400)\n"
    "  --target-record K        the record to analyse, 1..999999 (default 2)\n"
    "  --record-position P      where its block stands in every file: start, middle or end\n"
    "                           (default middle)\n"
    "  --seed S                 seed of the pseudo-random values (default 20240611)\n"
    "  --list NAME              name of the list file (default calver_runs.txt)\n"
    "  --coords NAME            also write NAME, the records' places on a regular 2.5-degree\n"
    "                           grid over the North Atlantic and Europe (25 across, row by\n"
    "                           row from 25W 65N; --records 300 fills 25W-35E, 37.5-65N),\n"
    "                           as lines 'record lon lat' for calver_study --coords; the\n"
    "                           records other than the target then have skill and nests\n"
    "                           that change smoothly with the place\n";

// The number must fill the whole text and lie between low and high, both included. For an unsigned
// value from_chars accepts no sign or leading blank and reports empty text and overflow as errors.
// It stops at the first character that is not a digit, so "12x" fails because the end is not
// reached.
inline std::uint64_t parse_unsigned(std::string_view option, std::string_view text,
                                    std::uint64_t low, std::uint64_t high) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value < low || value > high) {
        throw std::invalid_argument(std::string(option) + " wants a whole number from " +
                                    std::to_string(low) + " to " + std::to_string(high) +
                                    ", not '" + std::string(text) + "'");
    }
    return value;
}

// The range check comes before the narrowing, so the cast loses nothing. low must not be negative,
// as it would turn into a huge unsigned bound.
inline int parse_count(std::string_view option, std::string_view text, int low, int high) {
    return static_cast<int>(parse_unsigned(option, text, static_cast<std::uint64_t>(low),
                                           static_cast<std::uint64_t>(high)));
}

// Splits off a suffix in either case and scales the rest: "3K" gives 3 * 1024 = 3072.
inline std::uint64_t parse_size(std::string_view text) {
    std::uint64_t unit = 1;
    if (!text.empty()) {
        switch (text.back()) {
            case 'K':
            case 'k':
                unit = std::uint64_t{1} << 10;
                break;
            case 'M':
            case 'm':
                unit = std::uint64_t{1} << 20;
                break;
            case 'G':
            case 'g':
                unit = std::uint64_t{1} << 30;
                break;
            default:
                break;
        }
    }
    // An unknown suffix stays in the text and makes the number fail; "K" alone leaves an empty
    // text, which fails too.
    if (unit != 1) text.remove_suffix(1);
    constexpr std::uint64_t largest = std::uint64_t{1} << 50;  // a petabyte is surely a typo
    // Dividing the limit by the unit bounds the number before it is multiplied: with G it may be
    // at most 2^20, so the product stays within 2^50 and cannot overflow.
    return parse_unsigned("--total-size", text, 1, largest / unit) * unit;
}

inline record_position parse_position(std::string_view text) {
    if (text == "start") return record_position::start;
    if (text == "middle") return record_position::middle;
    if (text == "end") return record_position::end;
    throw std::invalid_argument("--record-position wants start, middle or end, not '" +
                                std::string(text) + "'");
}

// The list file's name must be a plain name with an extension: the summary program derives the
// name of its extraction table from the last "." of it.
inline void check_list_name(const std::string& name) {
    // A leading dot could be the only one and leave nothing before the extension. The limit of 80
    // characters includes the extension.
    if (name.empty() || name.size() > 80 || name.find('/') != std::string::npos ||
        name.find('.') == std::string::npos || name.front() == '.' || name.front() == ' ') {
        throw std::invalid_argument("--list wants a plain file name with an extension, not '" +
                                    name + "'");
    }
}

// Options and the folder may come in any order, and the last of a repeated option wins.
inline example_options parse_example_options(const std::vector<std::string_view>& arguments) {
    example_options options;
    // Needed because an explicit --records 3 looks the same as the default.
    bool records_given = false;
    std::vector<std::string_view> positional;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view option = arguments[i];
        if (option == "--help" || option == "-h") {
            // The folder is still empty here, so a caller has to look at help before using the
            // rest.
            options.help = true;
            return options;
        }
        // A single dash does not mark an option: "-x" counts as a folder name.
        if (!option.starts_with("--")) {
            positional.push_back(option);
            continue;
        }
        std::string_view value;
        if (const auto equals = option.find('='); equals != std::string_view::npos) {
            // Splits at the first equals sign, so "--list=a=b.txt" gives the value "a=b.txt".
            value = option.substr(equals + 1);
            option = option.substr(0, equals);
        } else if (i + 1 < arguments.size()) {
            // The next argument is taken whatever it looks like, and the loop then passes over it.
            // In "--files --seed" the value is "--seed", which parse_count refuses.
            value = arguments[++i];
        } else {
            throw std::invalid_argument(std::string(option) + " needs a value");
        }
        if (option == "--files") {
            options.files = parse_count(option, value, 1, 32);
        } else if (option == "--records") {
            options.records = parse_count(option, value, 1, 999999);
            records_given = true;
        } else if (option == "--total-size") {
            options.total_bytes = parse_size(value);
        } else if (option == "--models") {
            options.models = parse_count(option, value, 1, 100);
        } else if (option == "--replicates") {
            options.replicates = parse_count(option, value, 1, 2500);
        } else if (option == "--target-record") {
            options.target_record = parse_count(option, value, 1, 999999);
        } else if (option == "--record-position") {
            options.position = parse_position(value);
        } else if (option == "--seed") {
            // The upper limit is the largest 32-bit value, so the cast keeps the seed unchanged.
            options.seed = static_cast<std::uint32_t>(parse_unsigned(option, value, 0, 0xffffffff));
        } else if (option == "--list") {
            options.list_name = std::string(value);
            check_list_name(options.list_name);
        } else if (option == "--coords") {
            options.coords_name = std::string(value);
            check_list_name(options.coords_name);
        } else {
            throw std::invalid_argument("unknown option " + std::string(option));
        }
    }
    if (positional.size() != 1) {
        throw std::invalid_argument("expected exactly one output folder");
    }
    if (records_given && options.total_bytes) {
        throw std::invalid_argument("--records and --total-size exclude each other");
    }
    options.folder = std::string(positional.front());
    return options;
}

}  // namespace calver::examples
