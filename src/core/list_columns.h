#pragma once
// The columns a user chose for a list, as the settings file keeps them: which columns show,
// left to right ("0,1,5,2" by column index), and every column's width in character cells
// ("20,17,10,6,12,11,20"). Unreadable or missing settings give the defaults.
#include <string>
#include <vector>

namespace vt {

struct ListColumns {
  std::vector<int> shown;      // column indexes, left to right; never empty
  std::vector<double> widths;  // by column index, one per column
};

// Reads the two settings for a list of `defaultWidths.size()` columns, of which the first
// `defaultShown` show by default. Columns named twice or out of range are left out; a column
// in `alwaysShown` shows even if the settings leave it out (at the left end). A width that is
// not a number from 1 to 200 cells keeps its default.
ListColumns ParseListColumns(const std::string& shownText, const std::string& widthsText,
                             const std::vector<double>& defaultWidths, int defaultShown,
                             int alwaysShown);

std::string FormatShownColumns(const std::vector<int>& shown);
std::string FormatColumnWidths(const std::vector<double>& widths);

}  // namespace vt
