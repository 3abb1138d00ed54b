#pragma once
// The toolkit in memory, for tests: every form and control lives in plain data, a test plays
// the user through the actions below and reads back every caption, text and state.
//
// Modal forms. RunForm() builds the form (Creating and Design, Loaded, initial focus, Shown)
// and then runs the script that the test queued for that FormName with OnForm(); RunForm
// returns when the form has closed. Scripts queue per name: first registered, first used.
// A form opening with no script queued is a failure, and so is a form still open when its
// script ends (it is force-closed first so nothing hangs). A form that closes itself while
// loading or showing needs no script.
//
// Failures. Whatever a real user or a real window could not do (an unscripted form, pop-up
// or file dialog; a click on a disabled or hidden control; an action on a form that is not
// in front; a control id that does not exist) is a failure: it is recorded in Failures()
// and handed to the failure hook. The default hook throws HeadlessFailure, which a test
// reports as an uncaught exception; OnFailure() replaces it (e.g. with ADD_FAILURE).
//
// Program-side calls on a form that is not open (for example refilling the main list while
// only a dialog is under test) are ignored and noted in Warnings().
//
// Behaviour worth knowing when writing form tests:
//  * The shown layer starts at 1; controls on layer 0 show on every layer.
//  * SetText on a text box or rich-text box sends Event::Change when the text differs.
//    A Change raised while the handler is still busy with a Change of the same control is
//    dropped (as on Qt), so a handler that writes back into its box cannot loop.
//    SetCheck, SetDate, SetCurrentRow and SelectRow send nothing.
//  * Event::Creating is sent for the form (control 0) before Design and for each control
//    as it is added.
//  * Clicking, typing and choosing move the focus to a focusable control first (LostFocus
//    to the old one, GotFocus to the new one), as a mouse does.
//  * Option buttons exclude each other within the same layer and the same enclosing frame
//    (the smallest Frame whose rectangle holds them), or the form when none encloses them.
//  * Text measuring in cells: width = code points x points / 16 x (bold ? 1.125 : 1),
//    height = points / 8 (one line, also for an empty text). Undefined font slots measure
//    as slot 0, the toolkit default of 8 points regular: 0.5 cells a character, 1 row high.
//  * The screen is 1024 x 768 pixels; a character cell is 8 x 16 pixels.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "gui/toolkit.h"

namespace vt {

class HeadlessFailure : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

class HeadlessToolkit : public Toolkit {
 public:
  using Script = std::function<void(HeadlessToolkit&)>;
  using FailureHook = std::function<void(const std::string& message)>;

  struct OpenedForm {
    std::string name, title, parent;
  };
  struct ShownMessage {
    std::string parent, text, title;
  };
  struct ShownFileDialog {
    bool save = false;
    FileDialogSpec desc;
  };
  // Colour slots set during a draw event; -1 where the handler set nothing.
  struct Paint {
    int text = -1, back = -1;
    bool operator==(const Paint&) const = default;
  };

  HeadlessToolkit();
  ~HeadlessToolkit() override;
  HeadlessToolkit(const HeadlessToolkit&) = delete;
  HeadlessToolkit& operator=(const HeadlessToolkit&) = delete;

  // ---- what the test sets up
  void OnForm(const std::string& form, Script script);
  void AnswerPopup(int itemId);                    // 0 dismisses the menu
  void AnswerFileDialog(const std::string& path);  // "" cancels; open and save dialogs alike
  void OnDoEvents(std::function<void()> hook);
  void OnFailure(FailureHook hook);  // null restores the default (throw HeadlessFailure)
  void SetStrict(bool strict);       // false: unknown control ids become warnings
  void SetPictureSize(const std::string& path, int width, int height);
  void SetScreens(std::vector<ScreenArea> screens);  // one 1024 x 768 screen unless set

  // ---- the user's actions (fail loudly when a user could not do them)
  void Click(const std::string& form, int id);
  void Type(const std::string& form, int id, const std::string& text);
  void Focus(const std::string& form, int id);
  int PressKey(const std::string& form, int id, int keyCode);  // the key after the handler
  void SelectRows(const std::string& form, int id, const std::vector<int>& rows);
  void ClickRow(const std::string& form, int id, int row, int column = 0);
  void DoubleClickRow(const std::string& form, int id, int row, int column = 0);
  void ClickHeader(const std::string& form, int id, int column);
  // A right mouse press on a list: over `row`, or below the last row when row is -1.
  void RightClick(const std::string& form, int id, int row = -1);
  // A right mouse press on the header of a report list (style::kUserColumns).
  void RightClickHeader(const std::string& form, int id);
  // The user drags a column's right edge to a width, or drags a column to the place `to`
  // (counted among all columns, left to right).
  void DragColumnWidth(const std::string& form, int id, int column, double cells);
  void DragColumn(const std::string& form, int id, int column, int to);
  void ChooseItem(const std::string& form, int id, int index);
  void PickDate(const std::string& form, int id, int month, int day, int year);
  void DragRow(const std::string& form, int id, int from, int to);
  std::string RequestTooltip(const std::string& form, int id);
  bool Close(const std::string& form);  // the close box; true when the form closed
  // The user drags the form's edges (or maximises it): only a resizable form, and never below
  // its designed size.
  void UserResize(const std::string& form, double width, double height);
  void PressAccelerator(const std::string& form, const std::string& keyName);

  // Day grids: a click on an item of a cell (-1: the cell itself; the count of its items: its
  // "more" text), a right press there, and a drag of an item onto another cell.
  void ClickGridItem(const std::string& form, int id, int cell, int item);
  void RightClickGridItem(const std::string& form, int id, int cell, int item);
  void DragGridItem(const std::string& form, int id, int cell, int item, int toCell);
  // A click on bar `bar` of a bar chart.
  void ClickBar(const std::string& form, int id, int bar);

  // ---- the toolkit repainting lists
  void DrawRows(const std::string& form, int id);   // Event::DrawRow per row
  void DrawCells(const std::string& form, int id);  // Event::DrawRow per row and column
  Paint RowColors(const std::string& form, int id, int row) const;
  Paint CellColors(const std::string& form, int id, int row, int column) const;

  // ---- reading back (a closed form is read from its last state)
  bool IsOpen(const std::string& form) const;
  const std::vector<OpenedForm>& Opened() const { return opened_; }
  std::vector<std::string> OpenForms() const;  // bottom to top
  Ctl Kind(const std::string& form, int id) const;
  unsigned Style(const std::string& form, int id) const;
  bool Showing(const std::string& form, int id) const;  // visible, on the shown layer
  int TextColor(const std::string& form, int id) const;
  int BackColor(const std::string& form, int id) const;
  int FontOf(const std::string& form, int id) const;
  ButtonLook Look(const std::string& form, int id) const;
  int Layer(const std::string& form, int id) const;
  std::string Tooltip(const std::string& form, int id) const;
  std::string Placeholder(const std::string& form, int id) const;
  int ToolbarOf(const std::string& form, int id) const;        // 0: on the form itself
  std::vector<int> ControlIds(const std::string& form) const;  // creation order
  std::vector<Column> Columns(const std::string& form, int id) const;
  std::vector<std::string> RowTexts(const std::string& form, int id) const;  // column 0
  std::vector<std::vector<std::string>> Rows(const std::string& form, int id) const;
  std::vector<int32_t> RowValues(const std::string& form, int id) const;
  std::vector<int> Selection(const std::string& form, int id) const;
  bool Redraw(const std::string& form, int id) const;
  void Range(const std::string& form, int id, int& minimum, int& maximum) const;
  std::vector<int> StatusParts(const std::string& form, int id) const;
  std::string Picture(const std::string& form, int id) const;
  std::vector<Menu> Menus(const std::string& form) const;  // with current captions and states
  std::map<std::string, int> Accelerators(const std::string& form) const;
  unsigned FormFlags(const std::string& form) const;
  int FormBackColor(const std::string& form) const;
  std::string FormIcon(const std::string& form) const;
  const FontSpec& FontAt(int slot) const;
  std::vector<std::string> GridHeaders(const std::string& form, int id) const;
  std::vector<GridCell> GridCells(const std::string& form, int id) const;
  GridHit GridFocus(const std::string& form, int id) const;
  int GridTarget(const std::string& form, int id) const;  // -1 while nothing is carried
  ChartData Chart(const std::string& form, int id) const;
  // The files SaveCharts wrote, with the charts' ids.
  const std::vector<std::pair<std::string, std::vector<int>>>& SavedCharts() const {
    return savedCharts_;
  }
  const std::vector<std::vector<MenuItem>>& PopupsShown() const { return popups_; }
  // The arrow in a report list's header: the column of the last sort (-1 before any).
  int SortIndicator(const std::string& form, int id, bool& descending) const;
  const std::vector<ShownFileDialog>& FileDialogsShown() const { return fileDialogs_; }
  const std::vector<ShownMessage>& MessageBoxes() const { return messages_; }
  int DoEventsCount() const { return doEvents_; }
  double SleptSeconds() const { return slept_; }
  int BeepCount() const { return beeps_; }
  const std::vector<std::string>& Failures() const { return failures_; }
  const std::vector<std::string>& Warnings() const { return warnings_; }
  // Scripts, pop-up answers and file answers the test queued that nothing used.
  std::vector<std::string> Unused() const;

  // ---- vt::Toolkit
  void SetHandler(Handler* handler) override;
  void DefineFont(int slot, const FontSpec& font) override;
  void DefineColor(int slot, Rgb color) override;
  Rgb Color(int slot) const override;
  Rgb SystemColor(int index) const override;
  bool DefineImageList(int list, const std::string& stripPath, int imageSize,
                       Rgb transparent) override;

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
  bool Visible(const std::string& form, int id) const override;  // the control's own flag
  void SetFocus(const std::string& form, int id) override;
  int Focus(const std::string& form) const override;
  void SetColors(const std::string& form, int id, int textColor, int backColor) override;
  void SetFont(const std::string& form, int id, int fontSlot) override;
  void SetTooltip(const std::string& form, int id, const std::string& text) override;
  void AddAccelerator(const std::string& form, const std::string& definition) override;

  void SetDate(const std::string& form, int id, int month, int day, int year) override;
  void GetDate(const std::string& form, int id, int& month, int& day, int& year) const override;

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

  void SetRange(const std::string& form, int id, int minimum, int maximum) override;
  void SetPosition(const std::string& form, int id, int position) override;
  int Position(const std::string& form, int id) const override;

  void SetToolbar(const std::string& form, int id, int normalList, int hotList, int disabledList,
                  const std::vector<ToolButton>& buttons) override;
  void SetStatusParts(const std::string& form, int id, const std::vector<int>& percents) override;
  void SetStatusText(const std::string& form, int id, int part, const std::string& text) override;
  std::string StatusText(const std::string& form, int id, int part) const override;

  void SetGridCells(const std::string& form, int id, const std::vector<std::string>& headers,
                    const std::vector<GridCell>& cells) override;
  GridHit GridHitOf(const std::string& form, int id) const override;
  void SetGridFocus(const std::string& form, int id, GridHit focus, int target) override;
  void SetChart(const std::string& form, int id, const ChartData& chart) override;
  // Writes a text of the charts (titles, labels and values), so that a test can read it back.
  bool SaveCharts(const std::string& form, const std::vector<int>& ids,
                  const std::string& path) override;

  bool SetPicture(const std::string& form, int id, const std::string& path) override;
  void PictureSize(const std::string& path, int& width, int& height) const override;
  bool LoadRichText(const std::string& form, int id, const std::string& path) override;

  int PopupMenu(const std::string& form, const std::vector<MenuItem>& items) override;

  std::string OpenFileDialog(const FileDialogSpec& desc) override;
  std::string SaveFileDialog(const FileDialogSpec& desc) override;
  void MessageBox(const std::string& parent, const std::string& text,
                  const std::string& title) override;

  double TextWidth(int fontSlot, const std::string& text) const override;
  double TextHeight(int fontSlot, const std::string& text) const override;

  void DoEvents() override;
  // Queued tasks run in DoEvents(), in the order they were posted.
  void Post(std::function<void()> task) override;
  void Sleep(double seconds) override;
  void Beep() override;

 private:
  struct Row;
  struct Control;
  struct Form;

  // Lookups. Live*: open (or still running) forms only; Any*: falls back to closed forms.
  Form* LiveForm(const std::string& name) const;
  const Form* AnyForm(const std::string& name) const;
  Control* Find(const Form* f, int id) const;
  Control* Target(const std::string& form, int id, const char* op);              // program setters
  const Control* Source(const std::string& form, int id, const char* op) const;  // getters
  Control* UserTarget(const std::string& form, int id, const char* action);      // test actions
  Control* ListTarget(const std::string& form, int id, const char* action);
  Control* GridControl(const std::string& form, int id, Ctl kind, const char* action);
  bool CheckGridItem(const Control& c, int cell, int item, const char* action) const;
  bool CheckRow(const Control& c, int row, const char* action) const;

  void Fail(const std::string& message) const;
  void Warn(const std::string& message) const;
  void Send(const std::string& form, int id, Event code, int& value, int& cancel);
  int Send(const std::string& form, int id, Event code, int value = 0);
  bool RequestClose(Form& f);
  void MoveFocusTo(Form& f, int id);
  void TakeFocus(Form& f, Control& c);  // a mouse click or typing moves the focus
  void FocusNext(Form& f, int from);
  bool Focusable(const Form& f, const Control& c) const;
  bool IsShowing(const Form& f, const Control& c) const;
  bool IsEnabled(const Form& f, const Control& c) const;
  void CheckOption(Form& f, Control& c);
  void SelectOnly(Control& c, int row);
  std::string ChooseFile(bool save, const FileDialogSpec& desc);
  Control& AddInternal(Form& f, const ControlSpec& desc);
  void AddMenus(Form& f);
  void FocusFirst(Form& f);
  bool RunScript(Form& f);

  Handler* handler_ = nullptr;
  std::map<int, FontSpec> fonts_;
  std::map<int, Rgb> colors_;
  std::map<int, std::string> imageLists_;
  std::map<std::string, std::pair<int, int>> pictureSizes_;
  std::vector<ScreenArea> screens_;

  std::vector<std::shared_ptr<Form>> stack_;    // forms inside RunForm, bottom to top
  std::vector<std::shared_ptr<Form>> history_;  // every form ever opened, in order
  std::vector<OpenedForm> opened_;

  std::map<std::string, std::deque<Script>> scripts_;
  std::deque<int> popupAnswers_;
  std::deque<std::string> fileAnswers_;
  std::function<void()> doEventsHook_;
  std::mutex postedMutex_;
  std::deque<std::function<void()>> posted_;
  FailureHook failureHook_;
  bool strict_ = true;

  std::vector<std::vector<MenuItem>> popups_;
  std::vector<ShownFileDialog> fileDialogs_;
  std::vector<ShownMessage> messages_;
  std::vector<std::pair<std::string, std::vector<int>>> savedCharts_;
  mutable std::vector<std::string> failures_;
  mutable std::vector<std::string> warnings_;

  bool drawing_ = false;
  DrawTarget draw_;
  Paint drawPaint_;
  int focusDepth_ = 0;
  int doEvents_ = 0;
  double slept_ = 0;
  int beeps_ = 0;
};

}  // namespace vt
