#pragma once
// Small run statistics files for tests that need a whole run without caring
// about particular values: record 7, three models, replicate groups of three
// lines whose statistics differ by group and model.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "support/expected_text.hpp"

namespace calver::testing {

inline const std::string kRunHeader = "   GPT  run      MOD  IFYR   statistics follow";

// One run-file line with every field in its column; columns the program skips
// hold filler text.
inline std::string run_line(int gpt, int mod, int year, int group) {
    char head[64];
    std::snprintf(head, sizeof head, "%6d%-22s%3d%6d", gpt, "  skipped filler", mod, year);
    std::string line = head + std::string(89, '.');
    for (int s = 0; s < kStatistics; ++s) {
        char value[16];
        double v = ((group * 7 + mod * 13 + s * 5) % 1000) / 1000.0 - 0.25;
        std::snprintf(value, sizeof value, "%*.3f", static_cast<int>(kRunFileWidths[s]), v);
        line += value;
    }
    return line + " tail\n";
}

// A header and `groups` replicate groups of the test record, models 1 to 3.
inline std::string run_file(int groups) {
    std::string text = kRunHeader + "\n";
    for (int g = 0; g < groups; ++g)
        for (int m = 1; m <= 3; ++m)
            text += run_line(kTestRecord, m, 1700 + 25 * m, g);
    return text;
}

// The extraction table a run writes for `rows` (the run-file lines of its
// block, each with gpt, mod, year and the statistics in thousandths, milli).
template <class Line>
std::string extraction_table(const std::vector<Line>& rows) {
    std::string text = kExtractionTableHeader;
    for (const Line& d : rows) {
        std::string statistics;
        for (long v : d.milli)
            statistics += f83(v);
        text += extraction_row(d.gpt, d.mod, d.year, statistics);
    }
    return text;
}

// The model count a run reaches for `rows`: the largest MOD.
template <class Line>
int model_count(const std::vector<Line>& rows) {
    int nmods = 0;
    for (const Line& d : rows)
        nmods = std::max(nmods, d.mod);
    return nmods;
}

}  // namespace calver::testing
