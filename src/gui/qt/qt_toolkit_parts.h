#pragma once
// Private to the Qt backend: the form and control records of QtToolkit and the small helpers
// its parts share. Only gui/qt/qt_*.cpp include it.
#include <QColor>
#include <QItemSelectionModel>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gui/qt/qt_report_model.h"
#include "gui/qt/qt_toolkit.h"
#include "gui/qt/qt_util.h"
#include "gui/qt/qt_widgets.h"

namespace vt {

namespace qtk {

inline constexpr const char* kFormProperty = "vtForm";
inline constexpr const char* kIdProperty = "vtId";
inline constexpr const char* kCommandProperty = "vtCommand";  // a form shortcut's command

inline QString Q(const std::string& s) { return QString::fromStdString(s); }
inline std::string S(const QString& s) { return s.toStdString(); }

inline int ToPixelsX(double cells) { return static_cast<int>(std::lround(cells * kCellWidth)); }
inline int ToPixelsY(double cells) { return static_cast<int>(std::lround(cells * kCellHeight)); }

// A control never comes out smaller than its cells: the left and top edges round down and the
// right and bottom edges round up, so a text measured to fit a label still fits it.
inline QRect ToPixels(const CellRect& r) {
  const int left = static_cast<int>(std::floor(r.col * kCellWidth + 1e-6));
  const int top = static_cast<int>(std::floor(r.row * kCellHeight + 1e-6));
  const int right = static_cast<int>(std::ceil((r.col + r.width) * kCellWidth - 1e-6));
  const int bottom = static_cast<int>(std::ceil((r.row + r.height) * kCellHeight - 1e-6));
  return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

inline CellRect ToCells(const QRect& r) {
  return {static_cast<double>(r.x()) / kCellWidth, static_cast<double>(r.y()) / kCellHeight,
          static_cast<double>(r.width()) / kCellWidth,
          static_cast<double>(r.height()) / kCellHeight};
}

inline Rgb ToRgb(const QColor& c) {
  return {static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()),
          static_cast<uint8_t>(c.blue())};
}

// Program-side changes of selections and check marks raise no events.
class ProgramChange {
 public:
  explicit ProgramChange(int& counter) : counter_(counter) { ++counter_; }
  ~ProgramChange() { --counter_; }
  ProgramChange(const ProgramChange&) = delete;
  ProgramChange& operator=(const ProgramChange&) = delete;

 private:
  int& counter_;
};

}  // namespace qtk

using qtk::kCellHeight;
using qtk::kCellWidth;
using qtk::kCommandProperty;
using qtk::kFormProperty;
using qtk::kIdProperty;
using qtk::ProgramChange;
using qtk::Q;
using qtk::S;
using qtk::SelectedIntervals;
using qtk::ToCells;
using qtk::ToPixels;
using qtk::ToPixelsX;
using qtk::ToPixelsY;
using qtk::ToRgb;

struct QtToolkit::FontEntry {
  QFont font;
  bool symbol = false;
};

struct QtToolkit::Control {
  enum class Sub { Widget, MenuTitle, MenuItem, ToolButton };
  ControlSpec desc;
  Sub sub = Sub::Widget;
  QWidget* widget = nullptr;
  QAction* action = nullptr;  // menu items, menu titles and tool buttons
  int toolbarId = 0;          // tool buttons: their toolbar
  std::string text;           // caption as the program set it
  std::string tooltip;
  std::string picture;
  bool visible = true;
  bool enabled = true;
  int textColor = -1;
  int backColor = -1;
  int clickedColumn = -1;
  int pressedRow = -1;
  int changeDepth = 0;
  qtk::ReportModel* model = nullptr;
  std::vector<int> hiddenWidths;  // report lists: pixel widths of hidden columns, by index
  // Report lists whose columns the user arranges: the widths given by SetColumnWidth, by index,
  // 0 for none. The last column shown stretches to the list's right edge; its width is still
  // the one it was given, so a maximised window does not widen it for good.
  std::vector<int> givenWidths;
  std::vector<int> toolButtons;  // toolbars: ids of their buttons
  QAction* inToolbar = nullptr;  // a text box in a toolbar: its place there

  bool Docked() const {
    return (desc.kind == Ctl::Toolbar || desc.kind == Ctl::StatusBar) && desc.rect.width <= 0;
  }
};

struct QtToolkit::Form {
  FormSpec desc;
  QPointer<QWidget> window;
  qtk::FormDialog* dialog = nullptr;
  qtk::FormMainWindow* main = nullptr;
  QWidget* client = nullptr;
  std::map<int, std::unique_ptr<Control>> controls;
  std::vector<int> order;  // creation order
  std::map<std::string, QShortcut*> shortcuts;
  std::vector<QButtonGroup*> groups;
  int shownLayer = 1;
  QSize design;  // the inside as designed, in pixels: a resizable form's smallest size
  bool designed = false;
  bool moved = false;
  bool closed = false;
  bool dead = false;
  bool modal = true;
};

}  // namespace vt
