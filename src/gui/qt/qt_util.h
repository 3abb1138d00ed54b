#pragma once
// Small pieces of the Qt backend that need no widgets: the character cell, the standard
// colours, file-dialog filters, accelerator texts, key codes and symbol-font glyphs.
#include <optional>
#include <string>
#include <string_view>

#include "gui/toolkit.h"

namespace vt::qtk {

// Form coordinates are character cells of 8 x 16 pixels.
constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;

// Font sizes are converted at 96 dots per inch, the resolution the cell size assumes, so a
// form looks the same whatever the display reports.
int PointsToPixels(double points);

// The toolkit's standard colours 0 to 31 (0 default text, 1 link blue, 4 dark red for
// emphasis, 9 bright blue, 15 white, 16 to 23 pale backgrounds, ...).
Rgb StandardColor(int slot);

// "CSV files (*.csv)|*.csv|All files (*.*)|*.*" -> "CSV files (*.csv);;All files (*)".
// Each description keeps its words; the patterns in brackets are rebuilt from the pattern
// part (";" separated patterns become blank separated, "*.*" becomes "*" so that files
// without an extension show too). An empty filter gives "".
std::string QtFileFilter(std::string_view filter);
// The pattern list of the idx-th filter pair, e.g. "*.csv", for choosing the initial filter.
std::string FilterPatterns(std::string_view filter, int index);

// Accelerator definitions such as "F1,911", "DEL,4004" or "Ctrl+S,52".
struct Accelerator {
  std::string keys;  // in QKeySequence's portable text form, e.g. "F1", "Del", "Ctrl+S"
  int id = 0;
};
std::optional<Accelerator> ParseAccelerator(std::string_view definition);

// The classic key code of a Qt key (Qt::Key value): letters 65-90, digits 48-57, F1 112,
// Enter 13, Escape 27, Tab 9, Delete 46, arrows 37-40, ... 0 when the key has none.
int KeyCodeFromQt(int qtKey);
// The Qt key for a classic key code, 0 when unknown.
int QtKeyFromKeyCode(int code);

// Symbol fonts: their letters are shown as Unicode symbols that the stock fonts carry:
//   "3" U+25C0 left triangle      "4" U+25B6 right triangle
//   "5" U+25B2 up triangle        "6" U+25BC down triangle
//   "7" U+21E4 arrow to the start "8" U+21E5 arrow to the end
//   "9" U+00AB double left        ":" U+00BB double right
//   "a" U+2714 check mark         "r" U+2716 cross
//   "i" U+2139 information        "s" "?"
// Any other character is shown unchanged.
std::string SymbolText(std::string_view text);

}  // namespace vt::qtk
