/*
 * Turns the two comma-separated column settings of a list into a ListColumns and back again.
 * Parsing starts from the defaults and replaces them only with entries that pass their checks.
 * Formatting writes the same comma lists, with the widths rounded and written through IniNumber.
 */
#include "core/list_columns.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/ini_file.h"
#include "core/text_util.h"

namespace vt {

namespace {

constexpr double kMinWidth = 1, kMaxWidth = 200;

// A whole number of plain digits, or -1.
int ColumnNumber(const std::string& text) {
  // Only one to three plain digits are accepted, so signs, blanks and longer texts give -1. The
  // caller catches an index past the last column.
  if (text.empty() || text.size() > 3) return -1;
  for (char ch : text)
    if (ch < '0' || ch > '9') return -1;
  return std::atoi(text.c_str());
}

}  // namespace

ListColumns ParseListColumns(const std::string& shownText, const std::string& widthsText,
                             const std::vector<double>& defaultWidths, int defaultShown,
                             int alwaysShown) {
  const int count = static_cast<int>(defaultWidths.size());
  ListColumns out;
  out.widths = defaultWidths;
  if (!Trim(shownText).empty()) {
    for (const std::string& part : Split(shownText, ',')) {
      const int column = ColumnNumber(Trim(part));
      if (column < 0 || column >= count) continue;
      if (std::find(out.shown.begin(), out.shown.end(), column) == out.shown.end())
        out.shown.push_back(column);
    }
  }
  // If nothing usable was named, or the text is blank, the first defaultShown columns are shown in
  // order.
  if (out.shown.empty())
    for (int c = 0; c < std::min(defaultShown, count); ++c) out.shown.push_back(c);
  // Example: "3, 1,3,x" over 5 columns gives 3,1, because the second 3 and the x are dropped. With
  // alwaysShown 0 it becomes 0,3,1.
  if (alwaysShown >= 0 && alwaysShown < count &&
      std::find(out.shown.begin(), out.shown.end(), alwaysShown) == out.shown.end())
    out.shown.insert(out.shown.begin(), alwaysShown);

  const std::vector<std::string> widths = Split(widthsText, ',');
  for (size_t i = 0; i < widths.size() && i < out.widths.size(); ++i) {
    const std::string w = Trim(widths[i]);
    char* end = nullptr;
    // The whole trimmed text must parse. "12px" leaves end on "p" and is refused, and so are an
    // empty text, infinity and "300". Widths past the default count are ignored.
    const double value = std::strtod(w.c_str(), &end);
    if (!w.empty() && end && *end == '\0' && std::isfinite(value) && value >= kMinWidth &&
        value <= kMaxWidth)
      out.widths[i] = value;
  }
  return out;
}

std::string FormatShownColumns(const std::vector<int>& shown) {
  std::string out;
  for (int c : shown) out += (out.empty() ? "" : ",") + std::to_string(c);
  return out;
}

std::string FormatColumnWidths(const std::vector<double>& widths) {
  std::string out;
  for (size_t i = 0; i < widths.size(); ++i) {
    // Whole pixels of a cell of 8: at most three decimals.
    const double rounded = std::round(widths[i] * 8) / 8;
    out += (i == 0 ? "" : ",") + IniNumber(rounded);
  }
  return out;
}

}  // namespace vt
