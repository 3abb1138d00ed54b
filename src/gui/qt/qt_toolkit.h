#pragma once
// The toolkit on Qt 6 Widgets.
//
// A QApplication must exist before the toolkit is made. Forms are windows (the main window
// a QMainWindow with its menu bar, every other form a modal QDialog run with exec()) whose
// client area holds the controls at absolute positions in cells of 8 x 16 pixels.
//
// Events the toolkit raises, and when:
//  * Click: a user's click on a button, check box, option button, link label, menu item,
//    tool button or report-list row (value = row), and accelerators. SetCheck and the like
//    raise nothing.
//  * Change: every change of a text box's content, whether typed or set by the program
//    (SetText of the same text is no change); a Change raised while the handler is still
//    busy with a Change of the same control is dropped, so a handler that writes back into
//    its control cannot loop. Date pickers and drop-down lists (value = index) raise it when
//    the user changes them; report lists for a header click (value = column).
//  * SelectionChanged: selections changed by the user (and list-box drags), never by the
//    program's own SelectRow, SelectAll, SetCurrentRow or row edits.
//  * Key: every key press with a key code goes to the control with the focus first. A
//    value set to 0 swallows it; a value changed to 9 moves the focus as Tab does; an
//    Escape left alone raises the form's close request; anything else left alone reaches
//    the control (Enter gives a new line in multi-line boxes).
//  * GotFocus / LostFocus: as the keyboard focus moves between controls.
//  * Tooltip: when the mouse rests on a control; the text set with SetTooltip during the
//    event (on the control or, for tool buttons, on their toolbar) is shown, else the last
//    text set for the control. Tool button k of toolbar id raises it as control id + k.
//  * RawMessage (kRightButtonDown): a right mouse press on a list's rows, which is consumed
//    (the selection is left to the handler); PressedRow() tells the row under the mouse.
//  * DrawRow: each time a report-list cell is drawn (row and column in CurrentDraw()).
//  * Creating: for the form (control 0) before its design, and for each control once it
//    has been added.
//
// Layers: a form starts on layer 1; controls of layer 0 show on every layer. Visible()
// tells the control's own flag, whatever layer is on show.
// Toolbars and status bars added with no width span the client area, the toolbar at its
// row and the status bar at the bottom.
#include <QObject>
#include <QPointer>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/toolkit.h"

class QAction;
class QButtonGroup;
class QColor;
class QEvent;
class QFont;
class QKeyEvent;
class QMenu;
class QPixmap;
class QToolBar;
class QPoint;
class QShortcut;
class QWidget;

namespace vt::qtk {
class ReportModel;
}

namespace vt {

class QtToolkit : public QObject, public Toolkit {
  Q_OBJECT

 public:
  QtToolkit();
  ~QtToolkit() override;
  QtToolkit(const QtToolkit&) = delete;
  QtToolkit& operator=(const QtToolkit&) = delete;

  // Where relative picture and image-strip names are looked up (default: the Images folder
  // beside the executable).
  void SetPictureFolder(const std::string& folder);
  // The top-level window of an open form (for adapters and tests), nullptr when none.
  QWidget* FormWindow(const std::string& form) const;
  // The widget of a control (for adapters and tests), nullptr when none.
  QWidget* ControlWidget(const std::string& form, int id) const;

  void SetHandler(Handler* handler) override;

  // ---- tables
  void DefineFont(int slot, const FontSpec& font) override;
  void DefineColor(int slot, Rgb color) override;
  Rgb Color(int slot) const override;
  Rgb SystemColor(int index) const override;
  bool DefineImageList(int list, const std::string& stripPath, int imageSize,
                       Rgb transparent) override;

  // ---- forms
  void RunForm(const FormSpec& desc) override;
  void CloseForm(const std::string& form) override;
  bool FormExists(const std::string& form) const override;
  std::string ActiveForm() const override;
  void SetTitle(const std::string& form, const std::string& title) override;
  std::string Title(const std::string& form) const override;
  void ResizeForm(const std::string& form, double width, double height) override;
  void CentreForm(const std::string& form) override;
  void MoveForm(const std::string& form, double col, double row) override;
  CellRect FormRect(const std::string& form) const override;
  void FormPixels(const std::string& form, int& x, int& y, int& width, int& height) const override;
  void ScreenPixels(int& width, int& height) const override;
  std::vector<ScreenArea> Screens() const override;
  void ClientSize(const std::string& form, double& width, double& height) const override;
  bool Maximized(const std::string& form) const override;
  void SetMaximized(const std::string& form, bool maximized) override;
  void SetFormIcon(const std::string& form, const std::string& path) override;
  void BringToFront(const std::string& form) override;
  void ShowLayer(const std::string& form, int layer) override;
  int ShownLayer(const std::string& form) const override;

  // ---- controls
  void AddControl(const std::string& form, const ControlSpec& desc) override;
  bool HasControl(const std::string& form, int id) const override;
  void MoveControl(const std::string& form, int id, const CellRect& rect) override;
  CellRect ControlRect(const std::string& form, int id) const override;
  void SetControlLayer(const std::string& form, int id, int layer) override;
  void SetText(const std::string& form, int id, const std::string& text) override;
  std::string Text(const std::string& form, int id) const override;
  void SetCheck(const std::string& form, int id, bool checked) override;
  bool Check(const std::string& form, int id) const override;
  void SetEnabled(const std::string& form, int id, bool enabled) override;
  bool Enabled(const std::string& form, int id) const override;
  void SetVisible(const std::string& form, int id, bool visible) override;
  bool Visible(const std::string& form, int id) const override;
  void SetFocus(const std::string& form, int id) override;
  int Focus(const std::string& form) const override;
  void SetColors(const std::string& form, int id, int textColor, int backColor) override;
  void SetFont(const std::string& form, int id, int fontSlot) override;
  void SetTooltip(const std::string& form, int id, const std::string& text) override;
  void AddAccelerator(const std::string& form, const std::string& definition) override;

  // ---- date pickers
  void SetDate(const std::string& form, int id, int month, int day, int year) override;
  void GetDate(const std::string& form, int id, int& month, int& day, int& year) const override;

  // ---- lists
  void SetColumns(const std::string& form, int id, const std::vector<Column>& cols) override;
  std::string ColumnCaption(const std::string& form, int id, int column) const override;
  void ClearRows(const std::string& form, int id) override;
  int AddRow(const std::string& form, int id, const std::string& text, int32_t value = 0) override;
  void InsertRow(const std::string& form, int id, int row, const std::string& text,
                 int32_t value = 0) override;
  void RemoveRow(const std::string& form, int id, int row) override;
  int RowCount(const std::string& form, int id) const override;
  void SetCell(const std::string& form, int id, int row, int column,
               const std::string& text) override;
  std::string Cell(const std::string& form, int id, int row, int column) const override;
  void SetRowValue(const std::string& form, int id, int row, int32_t value) override;
  int32_t RowValue(const std::string& form, int id, int row) const override;
  int SelectedCount(const std::string& form, int id) const override;
  int NextSelected(const std::string& form, int id, int after) const override;
  void SelectRow(const std::string& form, int id, int row, bool selected) override;
  void SelectAll(const std::string& form, int id, bool selected) override;
  std::vector<int> SelectedRows(const std::string& form, int id) const override;
  void SetSelectedRows(const std::string& form, int id, const std::vector<int>& rows) override;
  int CurrentRow(const std::string& form, int id) const override;
  void SetCurrentRow(const std::string& form, int id, int row) override;
  void SortRows(const std::string& form, int id, int column, bool descending) override;
  int PlaceRow(const std::string& form, int id, int row) override;
  std::vector<int> RowsOfValues(const std::string& form, int id,
                                const std::vector<int32_t>& values) const override;
  void SetColumnShown(const std::string& form, int id, int column, bool shown) override;
  bool ColumnShown(const std::string& form, int id, int column) const override;
  void SetColumnOrder(const std::string& form, int id, const std::vector<int>& order) override;
  std::vector<int> ColumnOrder(const std::string& form, int id) const override;
  void SetColumnWidth(const std::string& form, int id, int column, double cells) override;
  double ColumnWidth(const std::string& form, int id, int column) const override;
  std::string CellTooltip(const std::string& form, int id, int row, int column) const override;
  void SetAccessible(const std::string& form, int id, const std::string& name,
                     const std::string& description) override;
  std::string AccessibleName(const std::string& form, int id) const override;
  std::string AccessibleDescription(const std::string& form, int id) const override;
  void SetRedraw(const std::string& form, int id, bool redraw) override;
  CellRect CellBounds(const std::string& form, int id, int row, int column) const override;
  int ClickedColumn(const std::string& form, int id) const override;
  int PressedRow(const std::string& form, int id) const override;
  DrawTarget CurrentDraw() const override;
  void SetDrawColors(int textColor, int backColor) override;

  // ---- progress bars
  void SetRange(const std::string& form, int id, int minimum, int maximum) override;
  void SetPosition(const std::string& form, int id, int position) override;
  int Position(const std::string& form, int id) const override;

  // ---- toolbars and status bars
  void SetToolbar(const std::string& form, int id, int normalList, int hotList, int disabledList,
                  const std::vector<ToolButton>& buttons) override;
  void SetStatusParts(const std::string& form, int id, const std::vector<int>& percents) override;
  void SetStatusText(const std::string& form, int id, int part, const std::string& text) override;
  std::string StatusText(const std::string& form, int id, int part) const override;

  // ---- day grids and bar charts
  void SetGridCells(const std::string& form, int id, const std::vector<std::string>& headers,
                    const std::vector<GridCell>& cells) override;
  GridHit GridHitOf(const std::string& form, int id) const override;
  void SetGridFocus(const std::string& form, int id, GridHit focus, int target) override;
  void SetChart(const std::string& form, int id, const ChartData& chart) override;
  bool SaveCharts(const std::string& form, const std::vector<int>& ids,
                  const std::string& path) override;

  // ---- pictures and rich text
  bool SetPicture(const std::string& form, int id, const std::string& path) override;
  void PictureSize(const std::string& path, int& width, int& height) const override;
  bool LoadRichText(const std::string& form, int id, const std::string& path) override;

  // ---- menus
  int PopupMenu(const std::string& form, const std::vector<MenuItem>& items) override;

  // ---- standard dialogs
  std::string OpenFileDialog(const FileDialogSpec& desc) override;
  std::string SaveFileDialog(const FileDialogSpec& desc) override;
  void MessageBox(const std::string& parent, const std::string& text,
                  const std::string& title) override;

  // ---- measuring
  double TextWidth(int fontSlot, const std::string& text) const override;
  double TextHeight(int fontSlot, const std::string& text) const override;

  // ---- the event pump
  void DoEvents() override;
  void Post(std::function<void()> task) override;
  void Sleep(double seconds) override;
  void Beep() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Control;
  struct Form;
  struct FontEntry;

  // ---- lookups
  Form* FindForm(const std::string& name) const;
  Control* Find(const std::string& form, int id) const;
  // The form and control a widget belongs to (walking up its parents); id 0 for the form.
  bool Owner(const QObject* object, std::string& form, int& id) const;
  QWidget* Window(const std::string& form) const;

  // ---- events
  int Send(const std::string& form, int id, Event code, int value = 0, int* cancel = nullptr);
  void RequestClose(const std::string& form);
  bool HandleKey(QWidget* receiver, QKeyEvent* event);
  bool MenuKeysWin(QWidget* receiver, QKeyEvent* event);
  bool HandleTooltip(QWidget* receiver, QEvent* event);
  bool HandleRightPress(QWidget* receiver, const QPoint& pos);
  void OnFocusChanged(QWidget* old, QWidget* now);
  void SendChange(Form* form, Control* c, int value);
  void SendSelection(Form* form, Control* c);
  void AskCellColors(Form* form, Control* c, int row, int column, QColor& text, QColor& back);

  // ---- building
  void BuildMainWindow(Form& form);
  void BuildDialog(Form& form, QWidget* parentWindow);
  void AddMenuItems(Form& form, QMenu* menu, const Menu& items);
  void DressWindow(Form& form);
  void DesignForm(Form& form);
  void ShowAndWait(Form& form);
  void Discard(Form& form);
  QWidget* CreateWidget(Form& form, Control& c);
  QToolBar* HostToolbar(Form& form, const Control& c);
  QWidget* CreateReportList(Form& form, Control& c);
  void ConnectSignals(Form& form, Control& c);
  void PlaceControl(Form& form, Control& c);
  void LayoutDocked(Form& form);
  void ApplyVisibility(Form& form);
  void Restack(Form& form);
  void RegroupOptions(Form& form);
  void ApplyFont(Control& c);
  void ApplyColors(Control& c);
  void ApplyCaption(Control& c);
  void SetClientSize(Form& form, int width, int height);
  void Centre(Form& form);
  QFont FontFor(int slot) const;
  bool SymbolFont(int slot) const;
  QColor SlotColor(int slot) const;
  std::string ResolvePicture(const std::string& path) const;
  std::string RunFileDialog(const FileDialogSpec& desc, bool save);

  Handler* handler_ = nullptr;
  std::map<std::string, std::unique_ptr<Form>> forms_;
  std::vector<std::string> stack_;  // open forms, oldest first
  std::map<int, std::unique_ptr<FontEntry>> fonts_;
  std::map<int, Rgb> colors_;
  std::map<int, std::vector<QPixmap>> imageLists_;
  std::string pictureFolder_;

  int programmatic_ = 0;  // > 0 while the program itself changes selections and checks
  bool synthesizing_ = false;
  DrawTarget currentDraw_;
  int drawText_ = -1, drawBack_ = -1;
  // The tooltip request being answered, if any.
  std::string tooltipForm_;
  int tooltipId_ = 0, tooltipToolbar_ = 0;
  bool inTooltip_ = false;
  std::optional<std::string> tooltipAnswer_;
};

}  // namespace vt
