// Shortening a path for a narrow box; widths here are one unit per character.
#include "export/compact_path.h"

#include <gtest/gtest.h>

#include <vector>

namespace vt {
namespace {

double CharCount(const std::string& text) { return static_cast<double>(text.size()); }

TEST(CompactPath, HeadDotsTail) {
  const std::string win = R"(C:\Documents and Settings\user\My Documents\Exports\clients.csv)";
  const std::string nix = "/home/user/Documents/Exports/clients.csv";
  struct Case {
    std::string path;
    double box;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {win, 64, win},  // fits
      {win, 44, R"(C:\..\Exports\clients.csv)"},
      {win, 40, R"(C:\..\clients.csv)"},
      {nix, 41, nix},  // exactly fits in width - 1
      {nix, 40, "/home/user/../clients.csv"},
      {nix, 30, "/home/user/../clients.csv"},
      {nix, 50, nix},
      {nix, 20, nix},  // no tail narrow enough
      {"a-very-long-file-name-without-folders.csv", 10,
       "a-very-long-file-name-without-folders.csv"},
      {"", 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " in " + std::to_string(c.box));
    EXPECT_EQ(CompactPath(c.path, c.box, CharCount), c.shown);
  }
}

}  // namespace
}  // namespace vt
