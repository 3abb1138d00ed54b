/*
 * Tests that ParseListColumns turns saved text into shown-column indexes and seven widths,
 * dropping what it cannot read and falling back to the given defaults, and that FormatShownColumns
 * and FormatColumnWidths write text it reads back.
 */
#include "core/list_columns.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vt {
namespace {

const std::vector<double> kDefaults = {20, 17, 10, 6, 12, 11, 20};

TEST(ListColumns, ReadsShownColumnsAndWidthsAndFallsBackOnWhatCannotBeRead) {
  struct Case {
    const char* shown;
    const char* widths;
    std::vector<int> wantShown;
    std::vector<double> wantWidths;
  };
  // Repeated, out-of-range and unreadable indexes are dropped and column 0 is put first; with
  // nothing left the shown list is 0 to 4. Each unreadable, zero, too large, empty or nan width
  // takes its own default, and extra widths are ignored.
  const Case cases[] = {
      {"", "", {0, 1, 2, 3, 4}, kDefaults},
      {"0,5,2", "25,17,10,6,12,11,30", {0, 5, 2}, {25, 17, 10, 6, 12, 11, 30}},
      {" 6 , 0 ", "", {6, 0}, kDefaults},
      {"2,2,9,-1,x,1", "", {0, 2, 1}, kDefaults},  // Client comes back, the rest cleaned
      {"x,y", "", {0, 1, 2, 3, 4}, kDefaults},
      {"0", "abc,0,500,7.5,,nan", {0}, {20, 17, 10, 7.5, 12, 11, 20}},
      {"0", "1,2,3,4,5,6,7,8,9", {0}, {1, 2, 3, 4, 5, 6, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.shown) + " | " + c.widths);
    const ListColumns got = ParseListColumns(c.shown, c.widths, kDefaults, 5, 0);
    EXPECT_EQ(got.shown, c.wantShown);
    EXPECT_EQ(got.widths, c.wantWidths);
  }
}

TEST(ListColumns, WritesWhatItReadsBack) {
  const std::vector<int> shown = {0, 6, 3};
  const std::vector<double> widths = {21.5, 17, 10, 6.125, 12, 11, 19.9};
  const ListColumns back =
      ParseListColumns(FormatShownColumns(shown), FormatColumnWidths(widths), kDefaults, 5, 0);
  EXPECT_EQ(back.shown, shown);
  // 19.875 is 159/8, the nearest eighth to 19.9; 21.5 and 6.125 are already eighths and come back
  // as they were.
  EXPECT_EQ(FormatColumnWidths(widths), "21.5,17,10,6.125,12,11,19.875");
  EXPECT_DOUBLE_EQ(back.widths[6], 19.875);
}

}  // namespace
}  // namespace vt
