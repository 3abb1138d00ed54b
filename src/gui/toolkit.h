#pragma once
// The form-and-event toolkit every form is written against.
//
// Forms are named by FormName ("VT", "CD", ...), controls by integer id, events by the
// codes below. Positions and sizes are in character cells of 8 x 16 pixels. Two backends
// implement it: gui/qt (real windows) and gui/headless (in memory, driven by tests).
//
// Flow of a form: RunForm() creates the form, calls Handler::Design(name) (which adds the
// controls), sends Event::Loaded for control 0, shows the form, sends Event::Shown, and
// returns only when the form has closed. A close request (close box, CloseForm(), Escape
// that nobody swallowed) sends Event::Close for control 0; a nonzero cancel keeps it open.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vt {

// Event codes the toolkit passes to Handler::Events.
enum class Event : int {
  Close = 0,        // close request of a form (control 0); cancel != 0 keeps it open
  Click = 1,        // buttons, check boxes, option buttons, menu items, tool buttons,
                    // accelerators; report lists: a click on a row (value = row)
  DoubleClick = 2,  // list rows (value = row)
  GotFocus = 3,
  LostFocus = 4,
  Change = 6,              // content changed; report lists: header click (value = column);
                           // drop-down lists: value = chosen index
  Tooltip = 8,             // tooltip text requested; answer with SetTooltip
  Key = 30,                // key press, value = key code (see namespace key); may be replaced
  Creating = 85,           // a control is being created
  Shown = 86,              // a form is shown for the first time (control 0)
  Loaded = 87,             // a form has been created with all its controls (control 0)
  RawMessage = 99,         // value = kRightButtonDown on a right mouse press over a list;
                           // the row under the mouse is PressedRow()
  DrawRow = 316,           // a list row is about to be drawn (value = row); see DrawTarget
  SelectionChanged = 410,  // list selection changed (value = current row or -1)
  Drop = 420               // day grids: an item dropped on a cell (value = that cell); the
                           // item dragged is GridHitOf

};

constexpr int kRightButtonDown = 516;
// Event::RawMessage value of a right mouse press on the header of a report list with
// style::kUserColumns.
constexpr int kHeaderRightButtonDown = 1516;
constexpr int kHelpCommand = 911;  // F1 is bound to a click on this id
// The accelerator that binds F1 to kHelpCommand; every form with help adds it.
constexpr const char* kHelpAccelerator = "F1,911";

// Key codes in Key events.
namespace key {
constexpr int kNone = 0;
constexpr int kTab = 9;
constexpr int kEnter = 13;
constexpr int kEscape = 27;
constexpr int kPageUp = 33;
constexpr int kPageDown = 34;
constexpr int kEnd = 35;
constexpr int kHome = 36;
constexpr int kUp = 38;
constexpr int kDown = 40;
constexpr int kDelete = 46;
constexpr int kF1 = 112;
}  // namespace key

struct CellRect {
  double col = 0, row = 0, width = 0, height = 0;
};

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

enum class Ctl {
  Label,
  TextBox,
  Button,
  OwnerButton,  // painted by the toolkit in one of the looks of ButtonLook
  CheckBox,
  OptionButton,  // option buttons of one frame or form exclude each other by layer
  DropDown,
  ListBox,
  ReportList,  // columns, hidden 32-bit row values, per-row colours, text sort
  DatePicker,  // shows year-month-day
  RichText,
  Picture,
  Frame,
  ProgressBar,
  Toolbar,  // see SetToolbar
  StatusBar,
  DayGrid,  // days in rows of a week, each with its items (see SetGridCells)
  BarChart  // bars of one or more series (see SetChart)
};

// Style bits of a control.
namespace style {
constexpr unsigned kUpperCase = 1u << 0;  // text box: letters typed become upper case
constexpr unsigned kMultiLine = 1u << 1;  // text box or label: several lines
constexpr unsigned kVScroll = 1u << 2;    // vertical scroll bar
constexpr unsigned kReadOnly = 1u << 3;
constexpr unsigned kCentered = 1u << 4;  // text centred
constexpr unsigned kRightAligned = 1u << 5;
constexpr unsigned kMultiSelect = 1u << 6;  // lists: several rows selectable
constexpr unsigned kDragReorder = 1u << 7;  // list box: items dragged to a new place
constexpr unsigned kGridLines = 1u << 8;    // report list: grid lines
constexpr unsigned kNoHeader = 1u << 9;     // report list without column headers
constexpr unsigned kLinkLabel = 1u << 10;   // label shown as a clickable link (Click event)
constexpr unsigned kBorder = 1u << 11;      // label or picture with a sunken border
constexpr unsigned kStretch = 1u << 12;     // picture scaled to the control
// On a resizable form: the control's right (bottom) edge keeps its distance from the form's
// right (bottom) edge, so the control takes the room the form gains beyond its designed size.
constexpr unsigned kGrowWidth = 1u << 13;
constexpr unsigned kGrowHeight = 1u << 14;
// Report list: the user drags columns to a new order and widths (widths can always be dragged),
// and a right press on the header raises Event::RawMessage with kHeaderRightButtonDown.
constexpr unsigned kUserColumns = 1u << 15;
// Text box: what is typed is not shown (a password); its text is never read out.
constexpr unsigned kPassword = 1u << 16;
// On a resizable form: the control keeps its distance from the form's right (bottom) edge, so
// it moves by what the form gains beyond its designed size (buttons beside a growing list).
constexpr unsigned kKeepRight = 1u << 17;
constexpr unsigned kKeepBottom = 1u << 18;
}  // namespace style

// Looks of owner-drawn buttons.
enum class ButtonLook { Flat, Raised, Rounded, Elliptic };

struct ControlSpec {
  Ctl kind = Ctl::Label;
  int id = 0;
  std::string caption;
  CellRect rect;
  unsigned style = 0;
  int font = 0;   // font slot; 0 = the toolkit's default font
  int layer = 0;  // 0 = shown on every page
  // Owner-drawn buttons: look and colour slots.
  ButtonLook look = ButtonLook::Flat;
  int textColor = 0;
  int backColor = -1;  // -1 = default
  // Text boxes: a hint shown in grey while the box is empty ("" for none).
  std::string placeholder = std::string();
  // A text box inside a toolbar: the toolbar's id. It sits at the toolbar's right end,
  // rect.width cells wide; its position and height follow the toolbar. 0: on the form.
  int toolbar = 0;
};

// Form property bits.
namespace form {
constexpr unsigned kCentred = 1u << 0;     // centred over the parent (or the screen)
constexpr unsigned kMainWindow = 1u << 1;  // the top-level main window: menu bar, minimise box
constexpr unsigned kResizable = 1u << 2;   // the user may resize and maximise it, down to its
                                           // designed size
constexpr unsigned kNoCloseBox = 1u << 3;
constexpr unsigned kTopLevel = 1u << 4;  // a window of its own without an owner (help)
}  // namespace form

struct MenuItem {
  int id = 0;
  std::string caption;  // "-" is a separator
  bool enabled = true;
  bool checkable = false;  // shown with a tick box, ticked when checked
  bool checked = false;
};

struct Menu {
  int id = 0;
  std::string caption;
  std::vector<MenuItem> items;
};

struct FormSpec {
  std::string name;
  std::string parent;  // FormName of the owner, "" for none
  std::string title;
  CellRect rect;  // col/row ignored when kCentred
  unsigned flags = form::kCentred;
  std::vector<Menu> menus;  // menu bar (main window)
  int backColor = -1;       // colour slot of the form background, -1 = default
};

// One screen of the desktop, in pixels.
struct ScreenArea {
  int x = 0, y = 0, width = 0, height = 0;
};

struct Column {
  std::string caption;
  double width = 10;  // cells
};

struct ToolButton {
  std::string caption;
  int image = 0;  // index into the image lists
  bool separatorBefore = false;
};

struct FontSpec {
  std::string face;
  double points = 8;
  bool bold = false;
  bool italic = false;
  bool symbol = false;  // a symbol font: the backend maps its glyphs to Unicode symbols
};

struct FileDialogSpec {
  std::string parent;
  std::string title;
  std::string folder;
  std::string file;
  std::string filter;  // "CSV files (*.csv)|*.csv|All files (*.*)|*.*"
  std::string defaultExt;
};

// What is being drawn during an Event::DrawRow.
struct DrawTarget {
  std::string form;
  int id = 0;
  int row = -1;
  int column = -1;  // -1: the whole row
};

// A day grid (Ctl::DayGrid) shows cells left to right and top to bottom, as many a row as it
// has column headers. Each cell shows its heading, its items and, below them, its "more" text.
struct GridItem {
  std::string text;
  int32_t value = 0;
  bool operator==(const GridItem&) const = default;
};
struct GridCell {
  std::string heading;
  std::vector<GridItem> items;
  std::string more;            // "" for none
  bool dim = false;            // drawn greyed (a day outside the period shown)
  bool marked = false;         // drawn with a frame (today)
  int backColor = -1;          // colour slot of the cell, -1 = default
  std::string accessibleName;  // what a screen reader says of the cell
  bool operator==(const GridCell&) const = default;
};
// Where the user clicked, pressed the right button or started a drag on a day grid: the cell
// and the item in it (-1: the cell itself; items.size(): its "more" text).
struct GridHit {
  int cell = -1;
  int item = -1;
  bool operator==(const GridHit&) const = default;
};

// A bar chart (Ctl::BarChart): one bar a label, the series side by side or stacked.
struct BarSeries {
  std::string name;
  int color = 0;  // colour slot
  std::vector<double> values;
  bool operator==(const BarSeries&) const = default;
};
struct ChartData {
  std::string title;
  std::vector<std::string> labels;
  std::vector<BarSeries> series;
  bool stacked = false;
  int alertBar = -1;    // a bar drawn in alertColor (the past-due one), -1 for none
  int alertColor = 0;   // colour slot
  std::string summary;  // what a screen reader says of the chart
  bool operator==(const ChartData&) const = default;
};

// The program side: the toolkit calls these two back (start-up is the program's main).
class Handler {
 public:
  virtual ~Handler() = default;
  virtual void Design(const std::string& form) = 0;
  // value is in/out for Event::Key (replace the key code) and cancel for Event::Close.
  virtual void Events(const std::string& form, int id, Event code, int& value, int& cancel) = 0;
};

class Toolkit {
 public:
  virtual ~Toolkit() = default;

  virtual void SetHandler(Handler* handler) = 0;

  // ---- tables
  virtual void DefineFont(int slot, const FontSpec& font) = 0;
  virtual void DefineColor(int slot, Rgb color) = 0;
  virtual Rgb Color(int slot) const = 0;
  // System colours by their classic index (4 menu, 5 window, 15 button face, 24 tooltip).
  virtual Rgb SystemColor(int index) const = 0;
  // An image list cut from a horizontal strip of square images; false when unreadable.
  virtual bool DefineImageList(int list, const std::string& stripPath, int imageSize,
                               Rgb transparent) = 0;

  // ---- forms
  virtual void RunForm(const FormSpec& desc) = 0;       // returns when the form has closed
  virtual void CloseForm(const std::string& form) = 0;  // raises the close request
  virtual bool FormExists(const std::string& form) const = 0;
  virtual std::string ActiveForm() const = 0;  // FormName of the form in front, "" if none
  virtual void SetTitle(const std::string& form, const std::string& title) = 0;
  virtual std::string Title(const std::string& form) const = 0;
  virtual void ResizeForm(const std::string& form, double width, double height) = 0;
  virtual void CentreForm(const std::string& form) = 0;
  virtual void MoveForm(const std::string& form, double col, double row) = 0;
  virtual CellRect FormRect(const std::string& form) const = 0;  // outer rect in cells
  virtual void FormPixels(const std::string& form, int& x, int& y, int& width,
                          int& height) const = 0;  // outer rectangle in pixels
  virtual void ScreenPixels(int& width, int& height) const = 0;
  // Every screen attached (the primary first), in desktop pixels.
  virtual std::vector<ScreenArea> Screens() const = 0;
  // The inside of a form, where its controls sit, in cells: its designed size until the user
  // or ResizeForm changes it.
  virtual void ClientSize(const std::string& form, double& width, double& height) const = 0;
  // Whether a resizable form is maximised, and maximising it (or bringing it back). FormPixels
  // and ClientSize of a maximised form tell the place and size it goes back to.
  virtual bool Maximized(const std::string& form) const = 0;
  virtual void SetMaximized(const std::string& form, bool maximized) = 0;
  virtual void SetFormIcon(const std::string& form, const std::string& path) = 0;
  virtual void BringToFront(const std::string& form) = 0;  // restore and raise
  virtual void ShowLayer(const std::string& form, int layer) = 0;
  virtual int ShownLayer(const std::string& form) const = 0;

  // ---- controls
  virtual void AddControl(const std::string& form, const ControlSpec& desc) = 0;
  virtual bool HasControl(const std::string& form, int id) const = 0;
  virtual void MoveControl(const std::string& form, int id, const CellRect& rect) = 0;
  virtual CellRect ControlRect(const std::string& form, int id) const = 0;
  virtual void SetControlLayer(const std::string& form, int id, int layer) = 0;
  virtual void SetText(const std::string& form, int id, const std::string& text) = 0;
  virtual std::string Text(const std::string& form, int id) const = 0;
  virtual void SetCheck(const std::string& form, int id, bool checked) = 0;
  virtual bool Check(const std::string& form, int id) const = 0;
  virtual void SetEnabled(const std::string& form, int id, bool enabled) = 0;
  virtual bool Enabled(const std::string& form, int id) const = 0;
  virtual void SetVisible(const std::string& form, int id, bool visible) = 0;
  virtual bool Visible(const std::string& form, int id) const = 0;
  virtual void SetFocus(const std::string& form, int id) = 0;
  virtual int Focus(const std::string& form) const = 0;  // id with the focus, 0 for none
  // Colour slots; -1 restores the default.
  virtual void SetColors(const std::string& form, int id, int textColor, int backColor) = 0;
  virtual void SetFont(const std::string& form, int id, int fontSlot) = 0;
  // Answer to an Event::Tooltip (and the text shown from then on).
  virtual void SetTooltip(const std::string& form, int id, const std::string& text) = 0;
  virtual void AddAccelerator(const std::string& form, const std::string& definition) = 0;

  // ---- date pickers (month, day, year; the time part is always 0:00:00)
  virtual void SetDate(const std::string& form, int id, int month, int day, int year) = 0;
  virtual void GetDate(const std::string& form, int id, int& month, int& day, int& year) const = 0;

  // ---- lists: list boxes, drop-down lists and report-view lists
  virtual void SetColumns(const std::string& form, int id, const std::vector<Column>& cols) = 0;
  virtual std::string ColumnCaption(const std::string& form, int id, int column) const = 0;
  virtual void ClearRows(const std::string& form, int id) = 0;
  // Appends a row (its text is column 0) with a hidden value; returns its index.
  virtual int AddRow(const std::string& form, int id, const std::string& text,
                     int32_t value = 0) = 0;
  virtual void InsertRow(const std::string& form, int id, int row, const std::string& text,
                         int32_t value = 0) = 0;
  virtual void RemoveRow(const std::string& form, int id, int row) = 0;
  virtual int RowCount(const std::string& form, int id) const = 0;
  virtual void SetCell(const std::string& form, int id, int row, int column,
                       const std::string& text) = 0;
  virtual std::string Cell(const std::string& form, int id, int row, int column) const = 0;
  virtual void SetRowValue(const std::string& form, int id, int row, int32_t value) = 0;
  virtual int32_t RowValue(const std::string& form, int id, int row) const = 0;
  virtual int SelectedCount(const std::string& form, int id) const = 0;
  // First selected row after `after` (-1 starts at the top); -1 when none.
  virtual int NextSelected(const std::string& form, int id, int after) const = 0;
  virtual void SelectRow(const std::string& form, int id, int row, bool selected) = 0;
  virtual void SelectAll(const std::string& form, int id, bool selected) = 0;
  // Every selected row, ascending, read in one pass (a loop of NextSelected for many rows).
  virtual std::vector<int> SelectedRows(const std::string& form, int id) const = 0;
  // Makes exactly these rows (in any order) the selection of a multi-selection list, in one
  // pass; rows out of range are left out. A program change: no SelectionChanged is sent.
  virtual void SetSelectedRows(const std::string& form, int id, const std::vector<int>& rows) = 0;
  // Current row of a drop-down or single-selection list (-1 for none).
  virtual int CurrentRow(const std::string& form, int id) const = 0;
  virtual void SetCurrentRow(const std::string& form, int id, int row) = 0;
  // Sorts the rows by the text of a column (stable): letters in the user's language order,
  // without regard to case or accents, runs of digits by their value ("2" before "12"). A
  // report list shows an arrow for the direction in that column's header.
  virtual void SortRows(const std::string& form, int id, int column, bool descending) = 0;
  // Moves one row of a list sorted by SortRows to where that sort puts it, the other rows
  // keeping their order (a row added or changed since); the selection moves with it. Returns
  // its index, which is `row` when the list was never sorted.
  virtual int PlaceRow(const std::string& form, int id, int row) = 0;
  // The rows holding these values (the first with each), -1 for a value no row holds; one
  // pass over the rows whatever the number of values.
  virtual std::vector<int> RowsOfValues(const std::string& form, int id,
                                        const std::vector<int32_t>& values) const = 0;
  virtual void SetRedraw(const std::string& form, int id, bool redraw) = 0;
  // Rectangle of a cell in cells, relative to the form (for in-place editors).
  virtual CellRect CellBounds(const std::string& form, int id, int row, int column) const = 0;
  // ---- report-list columns as the user arranges them; a column keeps its index (for cells,
  // sorting and header clicks) wherever it is shown and whether it is shown at all.
  virtual void SetColumnShown(const std::string& form, int id, int column, bool shown) = 0;
  virtual bool ColumnShown(const std::string& form, int id, int column) const = 0;
  // Columns by index, left to right; columns not named keep their order after those named.
  virtual void SetColumnOrder(const std::string& form, int id, const std::vector<int>& order) = 0;
  virtual std::vector<int> ColumnOrder(const std::string& form, int id) const = 0;  // all of them
  virtual void SetColumnWidth(const std::string& form, int id, int column, double cells) = 0;
  virtual double ColumnWidth(const std::string& form, int id, int column) const = 0;
  // The whole text of a cell whose column is too narrow to show it all ("" when it fits): what
  // the list's tooltip shows over that cell instead of the list's own tooltip.
  virtual std::string CellTooltip(const std::string& form, int id, int row, int column) const = 0;
  // Column of the last click on a report list (row comes with the Click event).
  virtual int ClickedColumn(const std::string& form, int id) const = 0;
  // Row under the last right mouse press on a list (the press that raised Event::RawMessage
  // with kRightButtonDown); -1 when it fell below the last row.
  virtual int PressedRow(const std::string& form, int id) const = 0;
  // During Event::DrawRow: what is drawn, and the colour slots to draw it with.
  virtual DrawTarget CurrentDraw() const = 0;
  virtual void SetDrawColors(int textColor, int backColor) = 0;

  // ---- progress bars
  virtual void SetRange(const std::string& form, int id, int minimum, int maximum) = 0;
  virtual void SetPosition(const std::string& form, int id, int position) = 0;
  virtual int Position(const std::string& form, int id) const = 0;

  // ---- toolbars and status bars
  // Tool button k (from 1) becomes control id + k; separators take no number.
  virtual void SetToolbar(const std::string& form, int id, int normalList, int hotList,
                          int disabledList, const std::vector<ToolButton>& buttons) = 0;
  virtual void SetStatusParts(const std::string& form, int id,
                              const std::vector<int>& percents) = 0;
  // Parts count from 0. A text that starts with a tab is centred in its part.
  virtual void SetStatusText(const std::string& form, int id, int part,
                             const std::string& text) = 0;
  virtual std::string StatusText(const std::string& form, int id, int part) const = 0;

  // ---- accessibility: what a screen reader announces for a control (name) and what it says
  // the control does (description). Without a name set, a control with a caption is named by
  // it and any other by the label added just before it (see gui/accessible_name.h).
  virtual void SetAccessible(const std::string& form, int id, const std::string& name,
                             const std::string& description) = 0;
  virtual std::string AccessibleName(const std::string& form, int id) const = 0;
  virtual std::string AccessibleDescription(const std::string& form, int id) const = 0;

  // ---- day grids (Ctl::DayGrid)
  // Event::Click (value = cell) on a click on a cell; Event::RawMessage with kRightButtonDown
  // on a right press; Event::Drop (value = the cell) when the user drags an item onto another
  // cell; Event::Key for the keys, which the form answers by moving the focus it shows.
  virtual void SetGridCells(const std::string& form, int id,
                            const std::vector<std::string>& headers,
                            const std::vector<GridCell>& cells) = 0;
  // The cell and item of the last click, right press or drag.
  virtual GridHit GridHitOf(const std::string& form, int id) const = 0;
  // The keyboard focus the grid shows (cell -1 for none) and the cell a carried item would be
  // put down on (-1 while nothing is carried); the grid's accessible name follows the focus.
  virtual void SetGridFocus(const std::string& form, int id, GridHit focus, int target) = 0;

  // ---- bar charts (Ctl::BarChart): Event::Click (value = bar) on a click on a bar.
  virtual void SetChart(const std::string& form, int id, const ChartData& chart) = 0;
  // Draws the charts one under another into a file for print: a PDF page when path ends in
  // ".pdf", else a PNG picture. False when the file cannot be written.
  virtual bool SaveCharts(const std::string& form, const std::vector<int>& ids,
                          const std::string& path) = 0;

  // ---- pictures and rich text
  virtual bool SetPicture(const std::string& form, int id, const std::string& path) = 0;
  // Picture size in pixels (0 x 0 when it cannot be read).
  virtual void PictureSize(const std::string& path, int& width, int& height) const = 0;
  virtual bool LoadRichText(const std::string& form, int id, const std::string& path) = 0;

  // ---- menus
  // Shows a pop-up menu at the mouse; returns the chosen item id, 0 when dismissed.
  virtual int PopupMenu(const std::string& form, const std::vector<MenuItem>& items) = 0;

  // ---- standard dialogs
  virtual std::string OpenFileDialog(const FileDialogSpec& desc) = 0;  // "" when cancelled
  virtual std::string SaveFileDialog(const FileDialogSpec& desc) = 0;
  virtual void MessageBox(const std::string& parent, const std::string& text,
                          const std::string& title) = 0;

  // ---- measuring (one line of text, in cells)
  virtual double TextWidth(int fontSlot, const std::string& text) const = 0;
  virtual double TextHeight(int fontSlot, const std::string& text) const = 0;

  // ---- the event pump
  virtual void DoEvents() = 0;
  // Runs task on the GUI thread when the event loop gets to it. Safe to call from any thread:
  // this is how helper threads (network, child processes) hand their results back.
  virtual void Post(std::function<void()> task) = 0;
  virtual void Sleep(double seconds) = 0;
  virtual void Beep() = 0;
};

}  // namespace vt
