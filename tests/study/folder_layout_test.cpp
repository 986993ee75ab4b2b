// A summary's model line cut into its fields by the summary's columns: the
// one reading that calver_study's lenient parse and calver_plot's strict one
// both build on.

#include "study/folder/folder_layout.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace calver::study {
namespace {

// A model line as the summary prints it: the year in 6 columns, each value
// right-aligned in 8, some of them as the summary prints what it cannot
// give (a value too wide for its columns, an infinity).
struct printed_line {
    std::string text;
    std::vector<std::string> values;  // the 18 fields, blanks kept
};

printed_line printed() {
    printed_line line{"  1750", {}};
    for (int k = 0; k < app::kSummaryValues; ++k) {
        std::string value = k == 4    ? "********"
                            : k == 9  ? "-100.000"
                            : k == 17 ? "INF"
                                      : std::to_string(k) + ".125";
        value.insert(0, app::kSummaryValueWidth - value.size(), ' ');
        line.values.push_back(value);
        line.text += value;
    }
    return line;
}

TEST(SummaryLine, SplitsIntoTheYearAndEighteenFieldsByTheColumns) {
    const printed_line line = printed();
    ASSERT_EQ(line.text.size(), app::kSummaryLineWidth);
    const summary_fields fields = split_summary_line(line.text);
    EXPECT_EQ(fields.year, "  1750");
    for (std::size_t k = 0; k < app::kSummaryValues; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(fields.values[k], line.values[k]);
        EXPECT_EQ(fields.values[k].data(),
                  line.text.data() + summary_value_at(static_cast<int>(k)));
    }
}

TEST(SummaryLine, ALineCutShortHasItsLastFieldsCutOrEmpty) {
    const printed_line line = printed();
    struct cut_case {
        const char* name;
        std::size_t length;
        std::string_view year;
        std::size_t whole_values;  // then one cut short, if any, the rest empty
    };
    const cut_case cases[] = {
        {"empty", 0, "", 0},
        {"inside_the_year", 4, "  17", 0},
        {"after_the_year", 6, "  1750", 0},
        {"inside_the_third_value", 6 + 2 * 8 + 3, "  1750", 2},
        {"before_the_last_value", app::kSummaryLineWidth - 8, "  1750", 17},
    };
    for (const cut_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = line.text.substr(0, c.length);
        const summary_fields fields = split_summary_line(text);
        EXPECT_EQ(fields.year, c.year);
        for (std::size_t k = 0; k < app::kSummaryValues; ++k) {
            SCOPED_TRACE(k);
            const std::size_t at = summary_value_at(static_cast<int>(k));
            const std::string want = k < c.whole_values ? line.values[k]
                                     : at < c.length    ? text.substr(at)
                                                        : std::string();
            EXPECT_EQ(fields.values[k], want);
        }
    }
}

}  // namespace
}  // namespace calver::study
