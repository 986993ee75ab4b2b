#pragma once
// A modification time as the study's record of its inputs and its messages
// show it: UTC, to the nanosecond.

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

namespace calver::study::detail {

inline std::string utc_time_text(std::int64_t ns) {
    const std::time_t seconds = static_cast<std::time_t>(ns / 1000000000);
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%09lldZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<long long>(ns % 1000000000));
    return text;
}

}  // namespace calver::study::detail
