#pragma once
// Private to the headless backend: the form and control records of HeadlessToolkit and the small
// helpers its parts share. Only gui/headless/headless_*.cpp include it.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gui/headless/headless_toolkit.h"

namespace vt {

namespace headless {

inline constexpr int kScreenWidth = 1024;
inline constexpr int kScreenHeight = 768;
inline constexpr int kCellWidth = 8;
inline constexpr int kCellHeight = 16;
inline constexpr int kFirstLayer = 1;
inline constexpr int kMaxFocusDepth = 32;

inline std::string Upper(std::string s) {
  for (auto& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

inline std::string TrimBlanks(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  const auto last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}

inline int CodePoints(const std::string& s) {
  int n = 0;
  for (unsigned char ch : s)
    if ((ch & 0xC0) != 0x80) ++n;
  return n;
}

inline bool LessNoCase(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) <
           std::tolower(static_cast<unsigned char>(y));
  });
}

// Restores a flag or counter however the scope ends (a failure may be thrown from a handler).
template <class T>
class Restore {
 public:
  Restore(T& target, T during) : target_(target), saved_(target) { target_ = during; }
  ~Restore() { target_ = saved_; }
  Restore(const Restore&) = delete;
  Restore& operator=(const Restore&) = delete;

 private:
  T& target_;
  T saved_;
};

inline bool IsList(Ctl k) {
  return k == Ctl::ListBox || k == Ctl::ReportList || k == Ctl::DropDown;
}

inline bool Inside(const CellRect& outer, const CellRect& inner) {
  return inner.col >= outer.col && inner.row >= outer.row &&
         inner.col + inner.width <= outer.col + outer.width &&
         inner.row + inner.height <= outer.row + outer.height;
}

inline std::string Where(const std::string& form, int id) {
  return "\"" + form + "\" control " + std::to_string(id);
}

// Big-endian / little-endian readers for picture headers.
inline uint32_t Be32(const unsigned char* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
inline int32_t Le32(const unsigned char* p) {
  return static_cast<int32_t>(uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) |
                              (uint32_t{p[3]} << 24));
}

}  // namespace headless

using headless::Be32;
using headless::CodePoints;
using headless::Inside;
using headless::IsList;
using headless::kCellHeight;
using headless::kCellWidth;
using headless::kFirstLayer;
using headless::kMaxFocusDepth;
using headless::kScreenHeight;
using headless::kScreenWidth;
using headless::Le32;
using headless::LessNoCase;
using headless::Restore;
using headless::TrimBlanks;
using headless::Upper;
using headless::Where;

struct HeadlessToolkit::Row {
  std::vector<std::string> cells;  // cells[0] is the row's text
  int32_t value = 0;
  bool selected = false;
  Paint paint;
  std::map<int, Paint> cellPaint;
};

struct HeadlessToolkit::Control {
  enum class Role { Control, Menu, MenuItem, ToolButton };
  ControlSpec desc;
  Role role = Role::Control;
  int owner = 0;  // menu of a menu item, toolbar of a tool button
  std::string text;
  bool enabled = true;
  bool visible = true;
  bool checked = false;
  std::string tooltip;
  int month = 0, day = 0, year = 0;
  std::vector<Column> columns;
  std::vector<bool> columnShown;  // by column index
  std::vector<int> columnOrder;   // column indexes, left to right
  int sortColumn = -1;            // the header's arrow
  bool sortDescending = false;
  std::vector<Row> rows;
  int current = -1;
  int clickedColumn = -1;
  int pressedRow = -1;
  int changeDepth = 0;  // > 0 while a Change of this control is being handled
  bool redraw = true;
  int minimum = 0, maximum = 100, position = 0;
  int image = 0;
  bool separatorBefore = false;
  std::array<int, 3> imageLists{0, 0, 0};
  std::vector<int> statusParts;
  std::map<int, std::string> statusTexts;
  std::string picture;
  std::string accessibleName;  // derived when the control is added, unless set
  std::string accessibleDescription;
  // Day grids and bar charts.
  std::vector<std::string> gridHeaders;
  std::vector<GridCell> gridCells;
  GridHit gridHit;
  GridHit gridFocus;
  int gridTarget = -1;
  ChartData chart;
};

struct HeadlessToolkit::Form {
  FormSpec desc;
  std::string title;
  CellRect rect;
  bool open = true;
  bool shown = false;
  bool closing = false;
  bool maximized = false;  // rect stays the place it goes back to
  int focus = 0;
  int layer = kFirstLayer;
  std::string icon;
  std::vector<std::unique_ptr<Control>> controls;  // creation order
  std::map<int, Control*> byId;
  std::map<std::string, int> accelerators;
};

}  // namespace vt
