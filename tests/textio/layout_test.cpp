/*
 * Parses layout strings and inspects the list of items that comes back: their order, kinds and
 * settings. Malformed strings must raise std::invalid_argument instead of giving a partial list.
 */
#include "textio/layout.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using calver::textio::item_kind;
using calver::textio::parse_layout;

TEST(Layout, ParsesEveryItemKind) {
    // A doubled quote stands for one quote inside the text. The repeat in "2i6" stays within a
    // single item, which is why nine items result.
    auto items = parse_layout("(/1x,'It''s',t45,2i6,a,a80,f8.3,$)");
    ASSERT_EQ(items.size(), 9u);
    EXPECT_EQ(items[0].kind, item_kind::record_end);
    EXPECT_EQ(items[1].kind, item_kind::skip);
    EXPECT_EQ(items[1].column, 1);
    EXPECT_EQ(items[2].kind, item_kind::quoted_text);
    EXPECT_EQ(items[2].text, "It's");
    EXPECT_EQ(items[3].kind, item_kind::column_tab);
    EXPECT_EQ(items[3].column, 45);
    EXPECT_EQ(items[4].kind, item_kind::integer_field);
    EXPECT_EQ(items[4].repeat, 2);
    EXPECT_EQ(items[4].width, 6);
    // An "a" without a number is recorded with width 0, unlike "a80".
    EXPECT_EQ(items[5].kind, item_kind::text_field);
    EXPECT_EQ(items[5].width, 0);
    EXPECT_EQ(items[6].width, 80);
    EXPECT_EQ(items[7].kind, item_kind::real_field);
    EXPECT_EQ(items[7].width, 8);
    EXPECT_EQ(items[7].decimals, 3);
    EXPECT_EQ(items[8].kind, item_kind::no_line_end);
}

TEST(Layout, BlanksBetweenItemsAndSlashesWithoutCommas) {
    auto items = parse_layout("('ab',     'cd' / 2x/)");
    // The five are two texts, a slash, the "2x" skip and the closing slash, so a slash needs no
    // comma on either side.
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[1].text, "cd");
    EXPECT_EQ(items[2].kind, item_kind::record_end);
    EXPECT_EQ(items[4].kind, item_kind::record_end);
}

TEST(Layout, RejectsTextOutsideTheNotation) {
    // In order: no parentheses, none closing, an unknown letter, a missing comma, an unclosed
    // quote, a real field without decimals, a repeat of zero, and text after the closing
    // parenthesis.
    const char* rows[] = {"i6", "(i6", "(q4)", "(i6 i6)", "('open)", "(f8)", "(0i6)", "(i6))"};
    for (const char* text : rows)
        EXPECT_THROW(parse_layout(text), std::invalid_argument) << text;
}

}  // namespace
