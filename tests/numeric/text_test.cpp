#include "numeric/text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs stringclean on `text` with count n and returns the whole buffer, so that
// the characters after position n are checked as well.
std::string cleaned(std::string text, int n) {
    calver::stringclean(text.data(), n);
    return text;
}

TEST(Stringclean, ClosesUpTheNonBlanksAndBlanksTheRest) {
    struct row {
        const char* text;
        int n;
        const char* expected;
    };
    const row rows[] = {
        {"x y z   ", 8, "xyz     "},
        {"  AB  ", 6, "AB    "},
        {"  hello   world  ", 17, "helloworld       "},
        {"w x y z   ", 4, "wx  y z   "},  // positions after n are left alone
        {"A BC", 4, "ABC "},              // no character repeated at the end
        {"   Z", 4, "Z   "},
        {"a\tb c ", 6, "a\tbc  "},  // a tab is an ordinary character
        {"    ", 4, "    "},
        {"ab", 2, "ab"},
        {" b", 2, "b "},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(cleaned(r.text, r.n), r.expected) << '"' << r.text << "\" n = " << r.n;
    }
}

TEST(Stringclean, CountBelowTwoLeavesTheBufferUnchanged) {
    for (int n : {1, 0, -5}) {
        EXPECT_EQ(cleaned(" a b", n), " a b") << "n = " << n;
    }
}

}  // namespace
