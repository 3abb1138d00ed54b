/*
 * Converts between the program's notations and Qt's: point sizes to pixels, colour slots to RGB,
 * '|'-separated file-dialog filters to Qt's ';;' form, accelerator definitions to QKeySequence
 * text, Qt key values to and from numeric key codes, and symbol-font letters to Unicode. The
 * functions share no state. QtFileFilter and FilterPatterns both go through FilterPairs, so an
 * index given to FilterPatterns counts the same pairs that QtFileFilter lists. ParseAccelerator
 * leaves the final key name to KeyName.
 */
#include "gui/qt/qt_util.h"

#include <QtCore/qnamespace.h>

#include <array>
#include <cctype>
#include <cmath>
#include <utility>
#include <vector>

#include "core/text_util.h"

namespace vt::qtk {

// Scales by 96/72 and rounds to nearest: 10 points gives 13.33 and so 13 pixels, and 12 points
// gives exactly 16. Any result below 1, including from zero or negative sizes, becomes 1.
int PointsToPixels(double points) {
  int px = static_cast<int>(std::lround(points * 96.0 / 72.0));
  return px < 1 ? 1 : px;
}

Rgb StandardColor(int slot) {
  static constexpr std::array<Rgb, 32> kTable = {{
      {0, 0, 0},        // 0 default text
      {0, 0, 160},      // 1 link blue
      {0, 128, 0},      // 2 green
      {0, 128, 128},    // 3 teal
      {160, 0, 0},      // 4 dark red (emphasis)
      {128, 0, 128},    // 5 purple
      {128, 96, 0},     // 6 brown
      {192, 192, 192},  // 7 light grey
      {128, 128, 128},  // 8 grey
      {0, 64, 255},     // 9 bright blue
      {0, 200, 0},      // 10 bright green
      {0, 200, 200},    // 11 cyan
      {230, 0, 0},      // 12 bright red
      {220, 0, 220},    // 13 magenta
      {230, 200, 0},    // 14 yellow
      {255, 255, 255},  // 15 white
      {240, 240, 240},  // 16 pale grey
      {225, 235, 250},  // 17 pale blue
      {255, 250, 205},  // 18 pale yellow
      {225, 245, 225},  // 19 pale green
      {255, 228, 225},  // 20 pale red
      {224, 248, 248},  // 21 pale cyan
      {240, 230, 250},  // 22 pale violet
      {255, 235, 210},  // 23 pale orange
      {96, 96, 96},     // 24 dark grey
      {0, 0, 96},       // 25 navy
      {0, 96, 0},       // 26 dark green
      {255, 140, 0},    // 27 orange
      {70, 130, 180},   // 28 steel blue
      {218, 165, 32},   // 29 gold
      {211, 211, 211},  // 30 silver
      {64, 64, 64},     // 31 charcoal
  }};
  // Slots outside 0..31 give a value-initialised Rgb instead of a table entry.
  if (slot < 0 || slot >= static_cast<int>(kTable.size())) return {};
  return kTable[static_cast<size_t>(slot)];
}

namespace {

// Trims each ';'-separated pattern, drops empty ones and joins the rest with blanks, e.g. '*.txt;
// ;*.*' becomes '*.txt *'. If nothing remains the result is '*'.
std::string PatternsForQt(std::string_view patterns) {
  std::string out;
  for (const std::string& piece : Split(patterns, ';')) {
    std::string p = Trim(piece);
    if (p.empty()) continue;
    if (p == "*.*") p = "*";
    if (!out.empty()) out += ' ';
    out += p;
  }
  return out.empty() ? "*" : out;
}

// The description without a trailing "(...)" of its own.
std::string BareDescription(std::string_view description) {
  std::string d = Trim(description);
  // Only a trailing bracket counts, and the last '(' is used: 'Notes (draft) (*.txt)' becomes
  // 'Notes (draft)', while 'Notes (draft' is kept whole.
  if (!d.empty() && d.back() == ')') {
    size_t open = d.rfind('(');
    if (open != std::string::npos) d = Trim(d.substr(0, open));
  }
  return d;
}

// Takes pieces two at a time as description and patterns. An odd last piece gets empty patterns.
// Pairs where both parts are blank, as after a trailing '|', are dropped, so indices count only
// the kept pairs.
std::vector<std::pair<std::string, std::string>> FilterPairs(std::string_view filter) {
  std::vector<std::pair<std::string, std::string>> pairs;
  std::vector<std::string> pieces = Split(filter, '|');
  for (size_t i = 0; i < pieces.size(); i += 2) {
    std::string description = Trim(pieces[i]);
    std::string patterns = i + 1 < pieces.size() ? Trim(pieces[i + 1]) : std::string();
    if (description.empty() && patterns.empty()) continue;
    pairs.emplace_back(description, patterns);
  }
  return pairs;
}

}  // namespace

std::string QtFileFilter(std::string_view filter) {
  std::string out;
  for (const auto& [description, patterns] : FilterPairs(filter)) {
    std::string qtPatterns = PatternsForQt(patterns);
    std::string name = BareDescription(description);
    // A pair with no description is named after its patterns, e.g. '|*.log' becomes '*.log
    // (*.log)'.
    if (name.empty()) name = qtPatterns;
    if (!out.empty()) out += ";;";
    out += name + " (" + qtPatterns + ")";
  }
  return out;
}

std::string FilterPatterns(std::string_view filter, int index) {
  auto pairs = FilterPairs(filter);
  // Returns the trimmed patterns as written, not converted by PatternsForQt. An out-of-range index
  // gives an empty string.
  if (index < 0 || index >= static_cast<int>(pairs.size())) return "";
  return pairs[static_cast<size_t>(index)].second;
}

namespace {

struct NamedKey {
  const char* name;
  const char* qt;
};

constexpr NamedKey kKeyNames[] = {
    {"DEL", "Del"},        {"DELETE", "Del"},    {"INS", "Ins"},
    {"INSERT", "Ins"},     {"ESC", "Esc"},       {"ESCAPE", "Esc"},
    {"ENTER", "Return"},   {"RETURN", "Return"}, {"TAB", "Tab"},
    {"HOME", "Home"},      {"END", "End"},       {"PGUP", "PgUp"},
    {"PAGEUP", "PgUp"},    {"PGDN", "PgDown"},   {"PAGEDOWN", "PgDown"},
    {"UP", "Up"},          {"DOWN", "Down"},     {"LEFT", "Left"},
    {"RIGHT", "Right"},    {"SPACE", "Space"},   {"BACKSPACE", "Backspace"},
    {"BKSP", "Backspace"},
};

std::optional<std::string> KeyName(const std::string& upper) {
  if (upper.size() == 1 && std::isalnum(static_cast<unsigned char>(upper[0]))) return upper;
  // Two or three characters after 'F' must all be digits giving 1..24, so 'F01' yields 'F1'. 'F0'
  // and 'F25' fall through to the table and fail, and a lone 'F' was already taken as a letter.
  if (upper.size() >= 2 && upper.size() <= 3 && upper[0] == 'F') {
    bool digits = true;
    for (size_t i = 1; i < upper.size(); ++i)
      digits = digits && std::isdigit(static_cast<unsigned char>(upper[i]));
    if (digits) {
      int n = std::stoi(upper.substr(1));
      if (n >= 1 && n <= 24) return "F" + std::to_string(n);
    }
  }
  for (const NamedKey& k : kKeyNames)
    if (upper == k.name) return std::string(k.qt);
  return std::nullopt;
}

}  // namespace

std::optional<Accelerator> ParseAccelerator(std::string_view definition) {
  // Splits at the last comma and upper-cases the key part, so matching ignores case: 'ctrl+s, 52'
  // gives keys 'Ctrl+S' and id 52.
  size_t comma = definition.rfind(',');
  if (comma == std::string_view::npos) return std::nullopt;
  std::string keyText = ToUpperAscii(Trim(definition.substr(0, comma)));
  std::string idText = Trim(definition.substr(comma + 1));
  if (keyText.empty() || idText.empty()) return std::nullopt;
  for (char c : idText)
    if (!std::isdigit(static_cast<unsigned char>(c)) && c != '-') return std::nullopt;
  int id = RoundedNumber(idText);

  std::string modifiers;
  // "^S" is Ctrl+S; "+" separated modifier words otherwise.
  if (keyText.size() > 1 && keyText[0] == '^') {
    // The size check keeps a lone '^' as the key text itself; KeyName then rejects it because it
    // is not alphanumeric.
    modifiers = "Ctrl+";
    keyText.erase(0, 1);
  }
  // The last '+'-separated part is the key, and each earlier part must be a known modifier word.
  // Any other word, such as 'META', rejects the whole definition.
  std::vector<std::string> parts = Split(keyText, '+');
  std::string key = Trim(parts.back());
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    std::string m = Trim(parts[i]);
    if (m == "CTRL" || m == "CONTROL")
      modifiers += "Ctrl+";
    else if (m == "SHIFT")
      modifiers += "Shift+";
    else if (m == "ALT")
      modifiers += "Alt+";
    else
      return std::nullopt;
  }
  std::optional<std::string> name = KeyName(key);
  if (!name) return std::nullopt;
  return Accelerator{modifiers + *name, id};
}

namespace {

constexpr std::pair<int, int> kKeyCodes[] = {
    {Qt::Key_Backspace, 8}, {Qt::Key_Tab, 9},       {Qt::Key_Backtab, 9},  {Qt::Key_Return, 13},
    {Qt::Key_Enter, 13},    {Qt::Key_Shift, 16},    {Qt::Key_Control, 17}, {Qt::Key_Alt, 18},
    {Qt::Key_Pause, 19},    {Qt::Key_CapsLock, 20}, {Qt::Key_Escape, 27},  {Qt::Key_Space, 32},
    {Qt::Key_PageUp, 33},   {Qt::Key_PageDown, 34}, {Qt::Key_End, 35},     {Qt::Key_Home, 36},
    {Qt::Key_Left, 37},     {Qt::Key_Up, 38},       {Qt::Key_Right, 39},   {Qt::Key_Down, 40},
    {Qt::Key_Insert, 45},   {Qt::Key_Delete, 46},   {Qt::Key_Plus, 107},   {Qt::Key_Minus, 109},
    {Qt::Key_Comma, 188},   {Qt::Key_Period, 190},  {Qt::Key_Slash, 191},  {Qt::Key_Semicolon, 186},
};

}  // namespace

int KeyCodeFromQt(int qtKey) {
  // Letters, digits and F1..F24 are mapped by offset within their ranges, e.g. Qt::Key_F5 gives
  // 112 + 4 = 116.
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return 'A' + (qtKey - Qt::Key_A);
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return '0' + (qtKey - Qt::Key_0);
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return 112 + (qtKey - Qt::Key_F1);
  for (const auto& [qt, code] : kKeyCodes)
    if (qt == qtKey) return code;
  return 0;
}

int QtKeyFromKeyCode(int code) {
  if (code >= 'A' && code <= 'Z') return Qt::Key_A + (code - 'A');
  if (code >= '0' && code <= '9') return Qt::Key_0 + (code - '0');
  if (code >= 112 && code <= 135) return Qt::Key_F1 + (code - 112);
  // Some codes are shared, Tab and Backtab at 9 and Return and Enter at 13, and the first listed
  // entry wins. So 9 maps back to Qt::Key_Tab and 13 to Qt::Key_Return.
  for (const auto& [qt, c] : kKeyCodes)
    if (c == code) return qt;
  return 0;
}

// Works byte by byte. Bytes of multi-byte UTF-8 characters are all 0x80 or above, so they never
// match a mapped ASCII character and pass through unchanged.
std::string SymbolText(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '3': out += "\u25C0"; break;
      case '4': out += "\u25B6"; break;
      case '5': out += "\u25B2"; break;
      case '6': out += "\u25BC"; break;
      case '7': out += "\u21E4"; break;
      case '8': out += "\u21E5"; break;
      case '9': out += "\u00AB"; break;
      case ':': out += "\u00BB"; break;
      case 'a': out += "\u2714"; break;
      case 'r': out += "\u2716"; break;
      case 'i': out += "\u2139"; break;
      case 's': out += "?"; break;
      default: out += c; break;
    }
  }
  return out;
}

}  // namespace vt::qtk
