/*
 * Checks how the extraction table's name is derived from the list file's name, within the 80
 * characters a name may have, and when that is refused.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/phases.hpp"
#include "support/expected_text.hpp"

namespace {

using calver::app::derive_table_name;
using calver::app::name_buffer;
using calver::testing::name_field;

TEST(ExtractionTableName, DerivedFromTheListFileName) {
    struct row {
        std::string list;
        std::string table;
    };
    const std::string stem77(77, 'n');
    const std::string stem76(76, 'm');
    // The expected names amount to writing "_out.txt" from the last "." after the last "/", or at
    // the end if there is none. In "runs.listings" its 8 characters cover ".listing" and the final
    // "s" stays.
    const row rows[] = {
        {"runs.txt", "runs_out.txt"},
        {"set.1.lst", "set.1_out.txt"},
        {"runs.listings", "runs_out.txts"},
        {"../lists/runlist", "../lists/runlist_out.txt"},
        {"/data/v2.0/lists/runs", "/data/v2.0/lists/runs_out.txt"},
        {"/data/v2.0/lists/runs.txt", "/data/v2.0/lists/runs_out.txt"},
        {"lists/", "lists/_out.txt"},
        {"  runs.txt", "  runs_out.txt"},
        {stem77 + ".ab", stem77 + "_ou"},  // the last "." in column 78
        {stem76, stem76 + "_out"},         // appended, cut at 80 characters
        {std::string(73, 'a') + ".", std::string(73, 'a') + "_out.tx"},
    };
    for (const auto& r : rows) {
        name_buffer list, table;
        list.assign(r.list);
        // Old text longer than some results shows up if the name is not fully replaced.
        table.assign("left over from before");
        EXPECT_TRUE(derive_table_name(list, table)) << r.list;
        EXPECT_EQ(table.view(), name_field(r.table)) << r.list;
    }
}

TEST(ExtractionTableName, NoRoomForADistinctName) {
    name_buffer list, table;
    list.assign(std::string(80, 'r'));
    EXPECT_FALSE(derive_table_name(list, table));
    // The "." belongs to the folder and does not count, and 8 + 72 characters fill all 80 columns.
    list.assign("lists.d/" + std::string(72, 'r'));
    EXPECT_FALSE(derive_table_name(list, table));
}

}  // namespace
