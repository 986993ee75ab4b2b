#include "support/expected_text.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace calver::testing {

std::string right(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string left(std::string text, std::size_t width) {
    text.resize(std::max(text.size(), width), ' ');
    return text;
}

std::string integer_field(long value, std::size_t width) {
    std::string digits = std::to_string(value);
    return digits.size() > width ? std::string(width, '*') : right(digits, width);
}

std::string decimal(long milli) {
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, "%03ld", std::labs(milli) % 1000);
    return (milli < 0 ? "-" : "") + std::to_string(std::labs(milli) / 1000) + "." + fraction;
}

std::string f83(long milli) {
    std::string text = decimal(milli);
    return text.size() > 8 ? std::string(8, '*') : right(text, 8);
}

std::string name_field(const std::string& name) {
    return left(name.substr(0, kNameColumns), kNameColumns);
}

std::string extraction_row(long gpt, long mod, long year, const std::string& statistics) {
    return integer_field(gpt, 6) + integer_field(mod, 6) + integer_field(year, 7) + statistics +
           "\n";
}

std::string prompt(const std::string& text) {
    return "\n" + left(" " + text, 44) + "==> ";
}

std::string echo_line(long n, const std::string& name) {
    return integer_field(n, 3) + "  " + name_field(name) + "\n";
}

std::string count_line(long n) {
    return "\n Vorlik calver stats files to be read in: " + integer_field(n, 5) + "\n";
}

std::string opening_dialogue(const std::vector<std::string>& names) {
    std::string out = kListPrompt;
    for (std::size_t i = 0; i < names.size(); ++i)
        out += echo_line(static_cast<long>(i) + 1, names[i]);
    return out + count_line(static_cast<long>(names.size())) + kRecordPrompt;
}

std::string opened_line(const std::string& name) {
    return " Vorlik calver stats file opened: " + name_field(name) + "\n";
}

std::string model_count_line(long record, long nmods) {
    return "\n For record " + integer_field(record, 3) + ":  nmods = " + integer_field(nmods, 3) +
           "\n";
}

namespace {

std::string failure_lines(const std::string& header, const std::string& message,
                          const std::string& operation) {
    return "? " + header + "\n? " + message + "\n? " + operation + ",...\n";
}

}  // namespace

std::string own_failure(const std::string& message, const std::string& operation) {
    return failure_lines("calver_summary run-time error", message, operation);
}

std::string system_failure(const std::string& message, const std::string& operation) {
    return failure_lines("System Error:", message, operation);
}

std::string no_model_rows(long record) {
    return "No model rows were found for record " + std::to_string(record);
}

std::string model_above_limit(long mod, long record) {
    return "Model number " + std::to_string(mod) + " of record " + std::to_string(record) +
           " is above the limit of " + std::to_string(kMostModels) + " models";
}

}  // namespace calver::testing
