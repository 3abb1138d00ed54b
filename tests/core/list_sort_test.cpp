/*
 * Tests CompareForList, which orders list texts without regard to case or accents and compares
 * runs of digits by their value, so "Ext 8" sorts before "Ext 12" and "007" equals "7".
 */
#include "core/list_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vt {
namespace {

// Reduces a comparison result to -1, 0 or 1, since only its sign is checked.
int Sign(int r) { return (r > 0) - (r < 0); }

TEST(ListSort, ComparesWithoutCaseAndAccentsAndNumbersByValue) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  const Case cases[] = {
      {"Élodie", "Elena", 1},  {"Élodie", "Zack", -1}, {"élodie", "ELODIE", 0},
      {"Ext 8", "Ext 12", -1}, {"99", "314", -1},      {"007", "7", 0},
      {"A2b", "A10a", -1},     {"", "a", -1},          {"2024-03-05", "2024-11-01", -1},
      {"Müller", "Muller", 0}, {"abc", "abc1", -1},    {"Zürich", "Zug", 1},
      {"Ștefan", "STEFAN", 0}, {"Hồ", "Ho", 0},        {"Ștefan", "Sven", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(Sign(CompareForList(c.a, c.b)), c.expected);
    // Swapping the arguments must flip the sign, as the ordering given to stable_sort below needs.
    EXPECT_EQ(Sign(CompareForList(c.b, c.a)), -c.expected);
  }
}

TEST(ListSort, SortsExtensionsInNumberOrder) {
  std::vector<std::string> ext = {"314", "12", "2", "99", "8"};
  // A result below zero is read as "a sorts first", so "12" lands after "8" rather than before it
  // as plain text would.
  std::stable_sort(ext.begin(), ext.end(), [](const std::string& a, const std::string& b) {
    return CompareForList(a, b) < 0;
  });
  EXPECT_EQ(ext, (std::vector<std::string>{"2", "8", "12", "99", "314"}));
}

}  // namespace
}  // namespace vt
